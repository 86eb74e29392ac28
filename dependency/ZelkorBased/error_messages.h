// The fixed message texts that the module records with its error codes (error_codes.h). Every
// throw of a fixed text names its constant here; messages built at the throw start from one.
#pragma once

namespace ZelkorBased {

// ---- Shared by every unit ------------------------------------------------------------------------

// Any out-of-memory failure (ErrorCode::NoMemory).
inline constexpr const char* errmNoMemory = "No enough memory";
// A null or empty argument (ErrorCode::BadPointer).
inline constexpr const char* errmBadPointer = "Bad pointer";
// Something thrown that is neither CBaseException nor std::exception (ErrorCode::General).
inline constexpr const char* errmUnknownException = "Unknown exception";

// ---- Importer and text source ------------------------------------------------------------------

// A movie asked of a closed clip (ErrorCode::NoMovie).
inline constexpr const char* errmNoMovie = "No movie";
// A movie index other than 0 (ErrorCode::NoMovie).
inline constexpr const char* errmBadMovieIndex = "Bad movie index";
// An interface the importer does not offer (ErrorCode::NotSupported).
inline constexpr const char* errmNotSupportedInterface = "Not supported interface";

// ---- Markup ------------------------------------------------------------------------------------

// Markup without a usable top-level font element (ErrorCode::BadMarkup).
inline constexpr const char* errmBadFontTagFormat = "Bad font tag";

// ---- Raw video frames --------------------------------------------------------------------------

// A pixel format or size the plane table refuses (ErrorCode::InvalidArgument).
inline constexpr const char* errmBadPixelFormat = "Bad pixel format";
// A frame copy between frames of different pixel formats (ErrorCode::General).
inline constexpr const char* errmPixelFormatNotMatch = "pixel format not match";
// A frame copy between frames of different visible sizes (ErrorCode::General).
inline constexpr const char* errmDimensionNotMatch = "dimension not match";
// A frame copy whose destination plane cannot hold its source plane (ErrorCode::General).
inline constexpr const char* errmDestinationPlaneTooSmall = "destination plane too small";

// ---- Paths -------------------------------------------------------------------------------------

// A path that cannot be resolved for a reason other than a missing component; the path follows
// (ErrorCode::General).
inline constexpr const char* errmCantExpandPath = "Can't expand path, path = ";

} // namespace ZelkorBased
