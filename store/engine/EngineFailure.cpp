/*
 * Turns SQLite result codes into user-facing text by their primary code, the low eight bits.
 * SQLITE_IOERR_READ, 266, is 256 + 10, so masking leaves 10, SQLITE_IOERR.
 */
#include "EngineFailure.h"

#include <sqlite3.h>

namespace corvane {

QString engineFailureExplanation(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
            return QStringLiteral("无法打开数据库：密钥不正确，或文件不是本程序的数据库");
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return QStringLiteral("数据库文件正被另一个程序使用（已锁定），请关闭该程序后重试");
        case SQLITE_FULL:
            return QStringLiteral("磁盘已满，数据无法写入，请腾出磁盘空间后重试");
        case SQLITE_READONLY:
            return QStringLiteral("数据库文件或其所在文件夹是只读的，无法写入");
        case SQLITE_CANTOPEN:
            return QStringLiteral("找不到数据库文件或其所在文件夹，或没有打开它的权限");
        case SQLITE_IOERR:
            return QStringLiteral("读写数据库文件时发生输入/输出错误（磁盘或文件系统故障）");
        case SQLITE_CORRUPT:
            return QStringLiteral("数据库文件已损坏");
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return QStringLiteral("没有访问数据库文件的权限");
        default:
            // Empty tells the caller that there is no explanation for this code.
            return QString();
    }
}

QString engineFailureText(int code, const QString& engineText) {
    // Masked here as well, so an extended form of SQLITE_FULL also gets the Chinese text.
    if ((code & 0xff) == SQLITE_FULL) return engineFailureExplanation(code);
    return engineText;
}

}  // namespace corvane
