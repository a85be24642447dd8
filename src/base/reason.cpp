// The reasons of failed system calls, in words for the user: one table for
// every message of every layer, the same on every platform.
#include <cerrno>
#include <string>

#include "base/text.h"
#include "base/words.h"

// Each reason passes through tr() at the moment of the call, so it comes out in the messages'
// current language. The listed values return what tr() gives, a literal or a table's text, which
// stays good for the whole run. An unlisted value returns a pointer into a buffer of the calling
// thread, which that thread's next unlisted value overwrites: copy the first text before asking
// for a second.
const char* text_reason(int err)
{
    switch (err) {
        case ENOENT:
            return tr("does not exist");
        case EACCES:
            return tr("permission denied");
        case EPERM:
            return tr("operation not permitted");
        case ELOOP:
            return tr("too many levels of symbolic links, perhaps a loop");
        case ENOTDIR:
            return tr("a part of the path is not a folder");
        case ENAMETOOLONG:
            return tr("the name is too long");
        case EISDIR:
            return tr("is a folder");
        case EEXIST:
            return tr("already exists");
        case ENOSPC:
            return tr("no space left on the device");
        case EDQUOT:
            return tr("disk quota exceeded");
        case EFBIG:
            return tr("the file is too large");
        case EROFS:
            return tr("the file system is read-only");
        case EPIPE:
            return tr("the reading end has closed");
        case EBADF:
            return tr("the file descriptor is not valid or not open for writing");
        case EIO:
            return tr("input/output error");
        // The process's own limit and the whole system's share one wording.
        case EMFILE:
        case ENFILE:
            return tr("too many open files");
        case EINVAL:
            return tr("the operation or its argument is not accepted");
        case ENXIO:
        case ENODEV:
            return tr("no such device");
        case EBUSY:
            return tr("the device or resource is busy");
        case ETXTBSY:
            return tr("the file is being executed");
        // On Linux EWOULDBLOCK is this same value, so a case of its own would not compile beside
        // this one.
        case EAGAIN:
            return tr("the resource is temporarily unavailable");
        case EINTR:
            return tr("interrupted by a signal");
        case ENOMEM:
            return tr("out of memory");
        case ESPIPE:
            return tr("cannot seek in it");
        case EXDEV:
            return tr("cannot cross file systems");
        case ENOTEMPTY:
            return tr("the folder is not empty");
        case EOVERFLOW:
            return tr("the value is too large");
        // EOPNOTSUPP equals ENOTSUP on Linux and gets these words too.
        case ENOTSUP:
            return tr("the operation is not supported");
        case ENOTTY:
            return tr("not a terminal, nor does it take this operation");
        case ESTALE:
            return tr("the network file's handle is stale");
        case ETIMEDOUT:
            return tr("timed out");
        case ECONNRESET:
            return tr("the connection was reset by the other side");
        case ECONNREFUSED:
            return tr("the connection was refused");
        default: {
            // Any other value still gets words of ours, and its number.
            thread_local std::string other;
            // text_printf returns a temporary, so its text is kept in a variable that outlives the
            // return, one for each thread so that two threads never overwrite each other's. In
            // English, 9999 gives "system error (error number 9999)". A translation of the format
            // must keep its one int conversion.
            other = text_printf(tr("system error (error number %d)"), err);
            return other.c_str();
        }
    }
}
