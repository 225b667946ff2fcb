// Script engine speed next to Debian's lua5.4.
//
// First part: the same scripts run as processes through vyn-lua and lua5.4, in this one run; each time is
// the least CPU time of several runs minus the tool's start-up (the least CPU time of an empty script), and
// the ratio vyn-lua / lua5.4 is printed. Second part (Google Benchmark): the same scripts parsed and
// evaluated inside this process, and the parse time of a 2,000-line script.

#include "lua/lua_engine.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>

namespace {

struct Workload {
    const char *name;
    const char *script;
};

// Each process run does its workload five times, so that start-up stays small next to it.
const Workload kWorkloads[] = {
    {"fib(25)",
     "function fib(n)\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n"
     "for rep = 1, 5 do\n  print(fib(25))\nend\n"},
    {"while sum 10^6",
     "for rep = 1, 5 do\n  local i = 0\n  local s = 0\n  while i < 1000000 do\n    i = i + 1\n"
     "    s = s + i\n  end\n  print(s)\nend\n"},
    {"for sum 10^6",
     "for rep = 1, 5 do\n  local s = 0\n  for i = 1, 1000000 do\n    s = s + i\n  end\n  print(s)\nend\n"},
    {"string of 10^4 pieces", "for rep = 1, 5 do\n  local s = \"\"\n  for i = 1, 10000 do\n    s = s .. "
                              "\"x\"\n  end\n  print(#s)\nend\n"},
    {"rawset + ipairs 10^4",
     "for rep = 1, 5 do\n  local t = {}\n  for i = 1, 10000 do\n    rawset(t, i, i)\n  end\n"
     "  local s = 0\n  for i, v in ipairs(t) do\n    s = s + v\n  end\n  print(s)\nend\n"},
    // Once: the table alone takes most of the time and all of the memory.
    {"table 2*10^6 fill+read",
     "local t = {}\nfor i = 1, 2000000 do\n  rawset(t, i, i)\nend\nlocal s = 0\n"
     "for i = 1, 2000000 do\n  s = s + rawget(t, i)\nend\nprint(s)\n"},
    {"map/filter/fold 10^5",
     "function map(t, f)\n  local r = {}\n  for i, v in ipairs(t) do\n    rawset(r, i, f(v))\n  end\n"
     "  return r\nend\n"
     "function filter(t, p)\n  local r = {}\n  for i, v in ipairs(t) do\n    if p(v) then\n"
     "      rawset(r, #r + 1, v)\n    end\n  end\n  return r\nend\n"
     "function fold(t, f, a)\n  for i, v in ipairs(t) do\n    a = f(a, v)\n  end\n  return a\nend\n"
     "local t = {}\nfor i = 1, 100000 do\n  rawset(t, i, i)\nend\n"
     "for rep = 1, 5 do\n  local sq = map(t, function(x) return x * x end)\n"
     "  local even = filter(sq, function(x) return x % 2 == 0 end)\n"
     "  print(fold(even, function(a, b) return a + b end, 0))\nend\n"},
    {"scan 1 MB by character",
     "local s = string.rep(\"abcdefghij\", 100000)\nfor rep = 1, 5 do\n  local n = 0\n"
     "  for i = 1, #s do\n    local c = string.sub(s, i, i)\n    if c == \"e\" then\n      n = n + 1\n"
     "    end\n  end\n  print(n)\nend\n"},
};

// The workload whose peak memory is compared, by name.
const char *const kMemoryWorkload = "table 2*10^6 fill+read";

// A script of about 2,000 lines using every kind of statement.
QString longScript() {
    QString s;
    for (int i = 0; i < 100; ++i) {
        const QString n = QString::number(i);
        s += QStringLiteral("-- block %1 of the generated script\n").arg(n);
        s += QStringLiteral("local function score%1(a, b)\n").arg(n);
        s += QStringLiteral("  local total = a * 2 + b - 1 -- weighted\n");
        s += QStringLiteral("  if total > 10 and a < 5 then\n    total = total - 3\n");
        s += QStringLiteral(
            "  elseif total == 0 or b ~= nil then\n    total = total + 1\n  else\n    total = 0\n  end\n");
        s += QStringLiteral("  for i = 1, 3 do\n    total = total + i\n  end\n");
        s += QStringLiteral("  return total; -- result\nend\n");
        s += QStringLiteral(
                 "local data%1 = {\n  -- fields\n  name = \"item %1\", -- the name\n  [2] = 'two',\n  3\n}\n")
                 .arg(n);
        s += QStringLiteral("result%1 = score%1(%1, 2) .. string.sub(rawget(data%1, 'name'), 1, 4)\n").arg(n);
    }
    return s;
}

// CPU time (user and system) of the processes that have ended so far, in nanoseconds.
qint64 childrenCpuNanos() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto ns = [](const timeval &t) {
        return qint64(t.tv_sec) * 1000000000 + qint64(t.tv_usec) * 1000;
    };
    return ns(usage.ru_utime) + ns(usage.ru_stime);
}

// The CPU time of one run of the program on the file, or -1 when it fails.
qint64 runNanos(const QString &program, const QString &file) {
    QProcess p;
    const qint64 before = childrenCpuNanos();
    p.start(program, {file});
    p.waitForFinished(-1);
    const qint64 ns = childrenCpuNanos() - before;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed on %s: %s\n", qPrintable(program), qPrintable(file),
                     p.readAllStandardError().constData());
        return -1;
    }
    return ns;
}

// The least CPU times of several runs of both programs on the file, the runs interleaved so that a change
// in the machine's load touches both alike. CPU time also stays steadier than wall time on a busy machine.
std::pair<qint64, qint64> bestRunsNanos(const QString &first, const QString &second, const QString &file,
                                        int runs) {
    qint64 a = -1;
    qint64 b = -1;
    for (int r = 0; r < runs; ++r) {
        const qint64 x = runNanos(first, file);
        const qint64 y = runNanos(second, file);
        a = a < 0 ? x : std::min(a, x);
        b = b < 0 ? y : std::min(b, y);
    }
    return {a, b};
}

// Peak resident memory in KiB of one run of the program on the file, read through /usr/bin/time; -1 when
// that tool is missing or the run fails.
qint64 peakKib(const QString &program, const QString &file) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/time"), {QStringLiteral("-f"), QStringLiteral("peak %M"), program, file});
    p.waitForFinished(-1);
    const QList<QByteArray> lines = p.readAllStandardError().trimmed().split('\n');
    if (p.exitCode() != 0 || lines.isEmpty() || !lines.last().startsWith("peak ")) {
        return -1;
    }
    return lines.last().mid(5).toLongLong();
}

void compareTableMemory(const QTemporaryDir &dir, const QString &vyn, const QString &lua) {
    for (const auto &w : kWorkloads) {
        if (std::strcmp(w.name, kMemoryWorkload) != 0) {
            continue;
        }
        const QString file = dir.filePath(QStringLiteral("memory.lua"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write(w.script);
        f.close();
        const qint64 v = peakKib(vyn, file);
        const qint64 l = peakKib(lua, file);
        if (v < 0 || l < 0) {
            std::printf("peak memory not measured (/usr/bin/time missing?)\n");
            return;
        }
        std::printf("peak memory of %s: vyn-lua %.1f MB, lua5.4 %.1f MB, ratio %.2fx\n", w.name, v / 1024.0,
                    l / 1024.0, double(v) / double(l));
    }
    std::fflush(stdout);
}

void compareWithReferenceLua() {
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    const QString vyn = QStringLiteral(VYN_TOOLS_DIR) + QStringLiteral("/vyn-lua");
    if (lua.isEmpty() || !QFile::exists(vyn)) {
        std::printf("lua5.4 or vyn-lua missing; comparison skipped\n");
        return;
    }
    QTemporaryDir dir;
    auto write = [&dir](const QString &name, const QByteArray &text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    };
    const QString empty = write(QStringLiteral("empty.lua"), QByteArray());
    constexpr int kRuns = 9;
    const auto [vynStart, luaStart] = bestRunsNanos(vyn, lua, empty, kRuns);
    std::printf("CPU time of 5 repetitions; start-up vyn-lua %.1f ms, lua5.4 %.1f ms (subtracted)\n",
                vynStart / 1e6, luaStart / 1e6);
    std::printf("%-24s %12s %12s %8s\n", "workload", "vyn-lua ms", "lua5.4 ms", "ratio");
    int index = 0;
    for (const auto &w : kWorkloads) {
        const QString file = write(QStringLiteral("w%1.lua").arg(index++), QByteArray(w.script));
        const auto [vynTime, luaTime] = bestRunsNanos(vyn, lua, file, kRuns);
        const double v = std::max<qint64>(vynTime - vynStart, 1) / 1e6;
        const double l = std::max<qint64>(luaTime - luaStart, 1) / 1e6;
        std::printf("%-24s %12.2f %12.2f %7.2fx\n", w.name, v, l, v / l);
    }
    std::fflush(stdout);
    compareTableMemory(dir, vyn, lua);
}

void evaluateInProcess(benchmark::State &state, const char *script) {
    const QString source = QString::fromUtf8(script);
    for (auto _ : state) {
        const vyn::lua::Block block = vyn::lua::parse(source);
        vyn::lua::LuaEnv env = vyn::lua::LuaEnv::withStdlib();
        benchmark::DoNotOptimize(vyn::lua::evaluate(block, env));
    }
}

void parseLongScript(benchmark::State &state) {
    const QString source = longScript();
    state.counters["lines"] = static_cast<double>(source.count(QLatin1Char('\n')));
    for (auto _ : state) {
        benchmark::DoNotOptimize(vyn::lua::parse(source));
    }
}

// Parse time against nesting depth of a text that fails to parse: "return function() return " at every
// level, so that each anonymous function fails to close and is read again as a call. Linear in the depth.
void parseNestedFunctions(benchmark::State &state) {
    const auto depth = static_cast<int>(state.range(0));
    const QString source = QStringLiteral("return function() return ").repeated(depth) + QStringLiteral("1") +
                           QStringLiteral(" end").repeated(depth);
    for (auto _ : state) {
        try {
            vyn::lua::parse(source);
        } catch (const vyn::lua::FormatException &) {
        }
    }
    state.SetComplexityN(depth);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    compareWithReferenceLua();
    for (const auto &w : kWorkloads) {
        benchmark::RegisterBenchmark((std::string("evaluate/") + w.name).c_str(), evaluateInProcess, w.script)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("parse/2000-line script", parseLongScript)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("parse/invalid nested functions", parseNestedFunctions)
        ->RangeMultiplier(2)
        ->Range(10, 640)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
