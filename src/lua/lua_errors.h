#pragma once

#include <QString>

#include <stdexcept>

namespace vyn::lua {

// Base of every failure of the script engine; textForm() is what a caller shows.
class LuaException : public std::runtime_error {
public:
    explicit LuaException(const QString &message)
        : std::runtime_error(message.toStdString())
        , message_(message) {}
    const QString &message() const noexcept { return message_; }
    virtual QString textForm() const = 0;

private:
    QString message_;
};

// A text that is no script of the language (a syntax error, or a decimal escape above 255). Carries the
// 1-based line and column (in UTF-16 units) where reading stopped; both are 0 when there is no position.
class FormatException : public LuaException {
public:
    FormatException(const QString &message, int line = 0, int column = 0)
        : LuaException(message)
        , line_(line)
        , column_(column) {}
    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }
    QString textForm() const override {
        if (line_ == 0) {
            return QStringLiteral("FormatException: ") + message();
        }
        return QStringLiteral("FormatException: %1 (at line %2, column %3)")
            .arg(message())
            .arg(line_)
            .arg(column_);
    }

private:
    int line_;
    int column_;
};

// A script error, with one English message.
class EvaluationException : public LuaException {
public:
    using LuaException::LuaException;
    QString textForm() const override { return QStringLiteral("EvaluationException: ") + message(); }
};

// A run that used up the C++ stack budget of its thread (lua_thread.h): "stack overflow".
class StackOverflowException : public EvaluationException {
public:
    StackOverflowException()
        : EvaluationException(QStringLiteral("stack overflow")) {}
};

// A contract breach such as declaring a local twice in one scope.
class ArgumentError : public LuaException {
public:
    using LuaException::LuaException;
    QString textForm() const override { return QStringLiteral("Invalid argument(s): ") + message(); }
};

// An operand of the wrong kind for arithmetic, comparison or a numeric for.
class LuaTypeError : public LuaException {
public:
    using LuaException::LuaException;
    QString textForm() const override { return QStringLiteral("TypeError: ") + message(); }
};

// Integer division by zero, a real that no integer can hold, a random range that is too large.
class ArithmeticError : public LuaException {
public:
    using LuaException::LuaException;
    QString textForm() const override { return QStringLiteral("ArithmeticError: ") + message(); }
};

} // namespace vyn::lua
