// Writing the output to -o FILE as `>` may, without ever leaving a fragment in place of the old FILE.
#pragma once

#include <cstdio>
#include <cstring>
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
// rendered instead of being held whole; write errors stay on the stream (ferror). Small pieces
// are gathered in a buffer of its own and handed over in large blocks: one stdio call per
// piece (each taking the stream's lock) was most of the cost of a large output.
class StdioBuffer : public std::streambuf {
public:
    // The stream's own buffer is turned off (nothing has been written to it yet): this one gathers the
    // small pieces, and stdio's would only split each large block into a copy and a second write.
    explicit StdioBuffer(std::FILE* stream) : stream_(stream)
    {
        std::setvbuf(stream_, nullptr, _IONBF, 0);
        setp(buffer_, buffer_ + sizeof buffer_);
    }
    ~StdioBuffer() override { hand_over(); }
    StdioBuffer(const StdioBuffer&) = delete;
    StdioBuffer& operator=(const StdioBuffer&) = delete;

protected:
    int_type overflow(int_type ch) override
    {
        if (!hand_over())
            return traits_type::eof();
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
        return ch;
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        // A large block with nothing gathered before it (a Writer's flush) goes on as it is: no copy, and
        // no pages of this buffer touched.
        if (pptr() == pbase() && size >= kDirect)
            return static_cast<std::streamsize>(std::fwrite(data, 1, static_cast<std::size_t>(size), stream_));
        if (size <= epptr() - pptr()) {
            std::memcpy(pptr(), data, static_cast<std::size_t>(size));
            pbump(static_cast<int>(size));
            return size;
        }
        if (!hand_over())
            return 0;
        if (size < epptr() - pptr())
            return xsputn(data, size);
        return static_cast<std::streamsize>(std::fwrite(data, 1, static_cast<std::size_t>(size), stream_));
    }
    int sync() override { return hand_over() ? 0 : -1; }

private:
    // Writes the gathered bytes to the stream; false if it took fewer.
    bool hand_over()
    {
        const auto size = static_cast<std::size_t>(pptr() - pbase());
        const bool whole = size == 0 || std::fwrite(pbase(), 1, size, stream_) == size;
        setp(buffer_, buffer_ + sizeof buffer_);
        return whole;
    }

    static constexpr std::streamsize kCapacity = 1 << 16, kDirect = 1 << 12;
    std::FILE* stream_;
    char buffer_[kCapacity];
};

}  // namespace libc_compare
