// The importer: the host's view of an "html" clip, which always holds one movie with one video
// stream of 80 x 20 pixels and needs no file. It makes the text sources that draw the markup.
#pragma once

#include "av_interfaces.h"

namespace TavrinBased {

// The importer's constant information: the name "Marquill".
extern const ImporterInfo gImporterInfo;

class CMarquill : public IAVImporter {
public:
    // Fresh: movie count 1 and an all-zero movie description.
    CMarquill();
    CMarquill(const CMarquill&) = delete;
    CMarquill& operator=(const CMarquill&) = delete;

    // Always null, recording 10021009.
    void* GetInterface(const char* name) override;
    void Free() override;
    const ImporterInfo* GetImporterInfo() override;
    // Opens the clip, whatever the path; true.
    bool Open(const char* path) override;
    // Opens the clip, whatever the stream (null included): one stream, format "html"; true.
    bool OpenFromStream(IZelkorStream* stream) override;
    unsigned int GetMovieCount() override;
    // The movie description, owned by the importer; throws 10021000 for an index at or above
    // the movie count. The contents change with Open and Close.
    MovieInfo* GetMovieInfo(unsigned int index) override;
    bool SupportMultipleSource() override;
    // A new text source, whatever the arguments, while the movie count is not 0; null with
    // 10021000 after Close. The source keeps no link to the importer.
    IAVSource* CreateRawSource(unsigned int index, int, int) override;
    // Not supported: null, nothing recorded.
    void* CreateCompressedSource(unsigned int, unsigned int, unsigned int*) override;
    // Movie count 0 and an all-zero description; frees nothing.
    void Close() override;
    // Not supported: null and a log line, nothing recorded.
    IAVSource* CreateRawSource2(unsigned int, StreamItem* items, unsigned int) override;

    virtual ~CMarquill();

private:
    MovieInfo movieInfo_{};
    unsigned int movieCount_ = 1;
    StreamInfo streamInfo_{};
};

} // namespace TavrinBased
