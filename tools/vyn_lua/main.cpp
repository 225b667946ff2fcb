// vyn-lua FILE: runs one script with LuaEnv::withStdlib and no globals, then writes what it printed and the
// script text of its value to standard output. A failure goes to standard error with exit code 1.

#include "lua/lua_engine.h"

#include <QFile>
#include <QString>

#include <cstdio>

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fputs("usage: vyn-lua FILE\n", stderr);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "vyn-lua: cannot read %s\n", argv[1]);
        return 2;
    }
    const QString source = QString::fromUtf8(file.readAll());
    int code = 0;
    QString out;
    // As the program runs its scripts: on a script thread.
    vyn::lua::runOnScriptThread([&] {
        vyn::lua::LuaEnv env = vyn::lua::LuaEnv::withStdlib();
        try {
            const vyn::lua::Block block = vyn::lua::parse(source);
            const vyn::lua::Value result = vyn::lua::evaluate(block, env);
            out = env.output->buffer + vyn::lua::scriptText(result) + QLatin1Char('\n');
        } catch (const vyn::lua::LuaException &e) {
            out = env.output->buffer;
            std::fprintf(stderr, "%s\n", e.textForm().toUtf8().constData());
            code = 1;
        }
    });
    const QByteArray bytes = out.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    return code;
}
