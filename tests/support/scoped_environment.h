#pragma once

// Sets environment variables for the life of one test and puts back what was there before.

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <optional>
#include <utility>

namespace vyn::test {

class ScopedEnvironment {
public:
    ScopedEnvironment() = default;
    ScopedEnvironment(const ScopedEnvironment &) = delete;
    ScopedEnvironment &operator=(const ScopedEnvironment &) = delete;
    ~ScopedEnvironment() {
        // In reverse, so a variable set twice gets its first earlier value back.
        for (auto it = saved_.crbegin(); it != saved_.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    void set(const char *name, const QByteArray &value) {
        remember(name);
        qputenv(name, value);
    }

    void unset(const char *name) {
        remember(name);
        qunsetenv(name);
    }

private:
    void remember(const char *name) {
        std::optional<QByteArray> previous;
        if (qEnvironmentVariableIsSet(name))
            previous = qgetenv(name);
        saved_.append({QByteArray(name), previous});
    }

    QList<std::pair<QByteArray, std::optional<QByteArray>>> saved_;
};

} // namespace vyn::test
