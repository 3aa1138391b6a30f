// A test file opened for reading through the imaging kernel, as a host
// opens what it hands to fltInfo.
#ifndef WPG_TEST_FILTER_OPEN_FILE_H
#define WPG_TEST_FILTER_OPEN_FILE_H

#include <gtest/gtest.h>

#include "support/wpg_builder.h"
#include "wpg/imaging.h"

namespace wpgtest {

class OpenedFile {
public:
    explicit OpenedFile(const Bytes& contents) : temp_(contents) {
        handle_ = imgOpenFile(temp_.c_str(), IMG_O_RDONLY | IMG_O_BINARY, IMG_S_IREAD);
        EXPECT_GE(handle_, 0) << "cannot open " << temp_.path();
    }
    ~OpenedFile() {
        if (handle_ >= 0) imgCloseFile(handle_);
    }
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;

    ImgFile handle() const { return handle_; }
    int32_t position() const { return imgSeekFile(handle_, 0, IMG_SEEK_CUR); }

private:
    TempFile temp_;
    ImgFile handle_ = -1;
};

} // namespace wpgtest

#endif
