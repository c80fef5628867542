#pragma once

#include <QString>
#include <stdexcept>

namespace corvane {

// Every failure the program reports to the user travels as one of these: the
// text is what the user sees (the application's error box adds the caption).
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

// A failure of the database engine or of our data-access layer. `code` is the
// engine's result code where there is one (0 otherwise).
class StoreError : public Error {
public:
    explicit StoreError(const QString& message, int code = 0) : Error(message), code_(code) {}
    int code() const noexcept { return code_; }

private:
    int code_;
};

// Errors about a dataset carry its component name: "FDQuery1: ...".
inline StoreError datasetError(const QString& datasetName, const QString& text) {
    return StoreError(QStringLiteral("%1: %2").arg(datasetName, text));
}

}  // namespace corvane
