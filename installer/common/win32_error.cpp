// Translating errno into the Windows error code the same failure leaves on Windows.

#include "win32_error.h"

#include <cerrno>

namespace korvo::win32 {

uint32_t FromErrno(int err) {
    switch (err) {
    case 0: return kSuccess;
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    // Windows refuses to delete or open a directory as a file with "access denied".
    case EACCES:
    case EPERM:
    case EISDIR: return kAccessDenied;
    case ENOMEM: return kNotEnoughMemory;
    case EROFS: return kWriteProtect;
    case EBUSY:
    case ETXTBSY: return kSharingViolation;
    case EEXIST: return kFileExists;
    case EINVAL: return kInvalidParameter;
    case ENOSPC:
    case EDQUOT: return kDiskFull;
    case ENOTEMPTY: return kDirNotEmpty;
    case ENAMETOOLONG: return kFilenameTooLong;
    case EIO: return kIoDevice;
    case ELOOP: return kCantResolveFilename;
    default: return kGenFailure;
    }
}

}  // namespace korvo::win32
