// Writing the output to -o FILE as `>` may, without ever leaving a fragment in place of the old FILE.
#pragma once

#include <cstdio>
#include <streambuf>
#include <string>
#include <string_view>

namespace libc_compare {

// The destination is what a symbolic link names, resolved. A file this user
// may write, in a folder they may write, whose owner, group and mode the
// replacement can keep, is written to a temporary file beside it and renamed
// over it only when every write and the close have succeeded; a new file
// likewise. A file the user may write but not replace that way (the folder
// is not theirs to write, or the file belongs to someone else) is written in
// place, as `>` writes it; a file they may not write is refused, as `>`
// refuses it. Anything else (a FIFO, a device, /dev/stdout) is written
// directly. SIGINT, SIGTERM and SIGHUP remove the temporary file before the
// process ends by the signal. Errors are messages naming the path.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless commit() succeeded
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the destination; false with `error` set when it cannot.
    bool open(const std::string& path, std::string& error);

    // The stream to check for a terminal; valid after open().
    std::FILE* stream() const { return stream_; }

    // Writes the whole text, closes and puts the file in place.
    bool commit(std::string_view text, std::string& error);

private:
    bool open_directly(const std::string& path, int flags, std::string& error);
    void remove_temporary();

    std::string shown_;      // the path as given, escaped for messages
    std::string target_;     // the file the rename replaces
    std::string temporary_;  // empty when writing directly
    std::FILE* stream_ = nullptr;
};

// An ostream buffer that hands everything to a stdio stream, so output is written as it is
// rendered instead of being held whole; write errors stay on the stream (ferror).
class StdioBuffer : public std::streambuf {
public:
    explicit StdioBuffer(std::FILE* stream) : stream_(stream) {}

protected:
    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        return std::fputc(ch, stream_) == EOF ? traits_type::eof() : ch;
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        return static_cast<std::streamsize>(std::fwrite(data, 1, static_cast<std::size_t>(size), stream_));
    }

private:
    std::FILE* stream_;
};

}  // namespace libc_compare
