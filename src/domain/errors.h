#pragma once

#include <QString>

#include <stdexcept>

namespace vyn {

// Invalid data or a broken contract, with a Portuguese message for the user.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }

private:
    QString message_;
};

// A wait that ran past its limit. Callers recognise it by type and reword it for the screen.
class TimeoutException : public std::runtime_error {
public:
    explicit TimeoutException(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }
    // The text a screen shows for it.
    QString textForm() const { return QStringLiteral("TimeoutException: ") + message_; }

private:
    QString message_;
};

// Work given up because the one who asked for it went away. Nobody is left to be told, so no screen shows it.
class CancelledError : public std::runtime_error {
public:
    CancelledError()
        : std::runtime_error("cancelled: the asker is gone") {}
};

// An argument outside what an operation accepts: names the argument and the value it was given.
class InvalidArgumentError : public std::invalid_argument {
public:
    InvalidArgumentError(const QString &argumentName, qint64 invalidValue, const QString &message)
        : std::invalid_argument(message.toStdString())
        , argumentName_(argumentName)
        , invalidValue_(invalidValue)
        , message_(message) {}
    const QString &argumentName() const noexcept { return argumentName_; }
    qint64 invalidValue() const noexcept { return invalidValue_; }
    const QString &message() const noexcept { return message_; }

private:
    QString argumentName_;
    qint64 invalidValue_;
    QString message_;
};

// A file or folder that could not be read, made or written, with the path concerned (empty when none).
class FileSystemError : public std::runtime_error {
public:
    explicit FileSystemError(const QString &message, const QString &path = {})
        : std::runtime_error(message.toStdString())
        , message_(message)
        , path_(path) {}
    const QString &message() const noexcept { return message_; }
    const QString &path() const noexcept { return path_; }
    // The text a screen shows for it: "FileSystemException: " + message, then ", path = '<path>'" with a
    // path.
    QString textForm() const {
        QString text = QStringLiteral("FileSystemException: ") + message_;
        if (!path_.isEmpty())
            text += QStringLiteral(", path = '") + path_ + QStringLiteral("'");
        return text;
    }

private:
    QString message_;
    QString path_;
};

} // namespace vyn
