/*
 * Maps an errno value to a short Chinese text, with EACCES and EPERM sharing one. The value comes
 * in as an argument and is not read from errno here, so a caller can save it before later calls
 * overwrite it.
 */
#include "SystemError.h"

#include <cerrno>
#include <cstring>

namespace corvane {

QString systemErrorText(int error) {
    switch (error) {
        case ENOSPC:
            return QStringLiteral("磁盘空间不足");
        case EDQUOT:
            return QStringLiteral("超出了磁盘配额");
        case EFBIG:
            return QStringLiteral("文件超出了允许的大小");
        case EACCES:
        case EPERM:
            return QStringLiteral("没有权限");
        case EROFS:
            return QStringLiteral("文件系统是只读的");
        case EIO:
            return QStringLiteral("输入/输出错误，磁盘可能有故障");
        case ENOENT:
            return QStringLiteral("文件或文件夹不存在");
        case ENOTDIR:
            return QStringLiteral("路径中有一部分不是文件夹");
        case EISDIR:
            return QStringLiteral("同名的文件夹已经存在");
        case EEXIST:
            return QStringLiteral("同名的文件已经存在");
        case ENAMETOOLONG:
            return QStringLiteral("文件名太长");
        case ELOOP:
            return QStringLiteral("路径中的符号链接太多或不允许");
        case EBUSY:
            return QStringLiteral("文件正被占用");
        default:
            // The number goes in first, so a percent sign in the system's text cannot be taken for
            // a marker.
            return QStringLiteral("系统错误 %1（%2）")
                .arg(error)
                .arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

}  // namespace corvane
