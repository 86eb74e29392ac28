// The fixed message texts that the module records with its error codes (error_codes.h). Every
// throw of a fixed text names its constant here; messages built at the throw start from one.
#pragma once

namespace ZelkorBased {

// ---- Shared by every unit
// ------------------------------------------------------------------------

// Any out-of-memory failure (ErrorCode::NoMemory).
inline constexpr const char* errmNoMemory = "No enough memory";
// A null or empty argument (ErrorCode::BadPointer).
inline constexpr const char* errmBadPointer = "Bad pointer";
// Something thrown that is neither CBaseException nor std::exception (ErrorCode::General).
inline constexpr const char* errmUnknownException = "Unknown exception";
// A platform call failed in a way that has no message of its own: a lock that cannot be taken, a
// thread that cannot be made, no temporary name to be had (ErrorCode::General).
inline constexpr const char* errmUnexpectedError = "Unexpected error";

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

// ---- File input and output ---------------------------------------------------------------------

// file_create of an empty name (ErrorCode::InvalidArgument).
inline constexpr const char* errmEmptyFileName = "filename can't be empty";
// A failed create: a printf format for the name, followed by the errno tail
// (ErrorCode::SystemCall).
inline constexpr const char* errmFileCreateFailed = "file_create error, filename is %s";
// file_open with 3 in the low two mode bits; the name follows (ErrorCode::InvalidArgument).
inline constexpr const char* errmFileOpenBadMode = "file_open error: bad access mode, filename = ";
// The messages of failed file calls (ErrorCode::SystemCall). A name follows where the text ends in
// "= ", then the errno tail.
inline constexpr const char* errmFileOpenFailed = "file_open error, filename = ";
inline constexpr const char* errmFileCloseFailed = "file_close error";
inline constexpr const char* errmFileSeekFailed = "file_seek error";
inline constexpr const char* errmFileSetCurrentEndFailed = "file_set_current_end";
inline constexpr const char* errmFileWriteFailed = "file_write error";
inline constexpr const char* errmFileReadFailed = "file_read error";
inline constexpr const char* errmMoveFileFailed = "move_file error, filename = ";
inline constexpr const char* errmFileDeleteFailed = "file_delete error, filename = ";
// A read that returned no bytes (ErrorCode::EndOfData).
inline constexpr const char* errmEndOfFile = "End of file";
// A failed stat of get_file_size; a printf format for the name, no errno tail
// (ErrorCode::General).
inline constexpr const char* errmFileSizeFailed = "get file=%s size failed";

// ---- Directories and directory search ----------------------------------------------------------

// find_first without a folder or a pattern (ErrorCode::BadPointer).
inline constexpr const char* errmNullFindArgument = "File path or pattern can't not be null";
// A search that found nothing; the folder and pattern follow (ErrorCode::General or NotFound).
inline constexpr const char* errmNoFileFoundInPath = "No file can be found, path = ";
// A folder size whose search could not start (ErrorCode::NotFound).
inline constexpr const char* errmNoFileFound = "No file can be found";
// A folder level make_dir could not create; the whole path follows (ErrorCode::General).
inline constexpr const char* errmCantCreateDirectory = "Can't create directory, DirName = ";
// get_folder_size of an empty path (ErrorCode::BadPointer).
inline constexpr const char* errmEmptyPath = "empty path";
// A tree walk that could not open a folder again on its way up, or found another folder there
// (the tree was moved meanwhile); the folder and, for a failed open, the errno tail follow
// (ErrorCode::General).
inline constexpr const char* errmCantReturnToFolder = "Can't return to folder, path = ";

// ---- Temporary files ---------------------------------------------------------------------------

// A temporary-file name holding '/', which would place the file outside the temporary folder;
// the name follows (ErrorCode::InvalidArgument).
inline constexpr const char* errmTmpFileNameHasFolder =
    "Temporary file name can't contain '/', name = ";

// ---- Environment -------------------------------------------------------------------------------

// A variable that is not set; the name and the errno tail follow (ErrorCode::NotFound).
inline constexpr const char* errmGetEnvironmentVariableFailed =
    "get_environment_variable error, name = ";
// A failed setenv; the errno tail follows (ErrorCode::General).
inline constexpr const char* errmSetEnvironmentVariableFailed = "set_environment_variable error";

// ---- Threads, locks and events -----------------------------------------------------------------

// Prefixes of the messages of failed pthread set-up calls; the system-error tail of the number
// the call returned follows them (ErrorCode::General).
inline constexpr const char* errmMutexAttrInitFailed = "pthread_mutexattr_init: ";
inline constexpr const char* errmMutexAttrSetTypeFailed = "pthread_mutexattr_settype: ";
inline constexpr const char* errmMutexInitFailed = "pthread_mutex_init: ";
inline constexpr const char* errmCondInitFailed = "pthread_cond_init: ";

// ---- Child processes ---------------------------------------------------------------------------

// Run while the previous child of the object is still running (ErrorCode::ProcessState).
inline constexpr const char* errmProcessRunAlready = "The process has run already";
// Waiting for, signalling or asking the exit code of an object that has no child
// (ErrorCode::ProcessState).
inline constexpr const char* errmProcessNotRun = "The process has not run";

} // namespace ZelkorBased
