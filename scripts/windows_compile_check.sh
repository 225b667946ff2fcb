#!/usr/bin/env bash
# Compiles the program's sources as Windows sees them: MinGW-w64 in syntax-only mode against Debian's Qt 6
# headers, for Windows 10 with the wide-character API, so that code under Q_OS_WIN/_WIN32 that does not
# compile shows here. Exits non-zero when a file fails and names each failing file.
#
# Every source is already compiled on Linux by GCC 12 with the same warnings and -Werror (the build that
# scripts/test.sh makes first), and MinGW-w64 is GCC 12 too: a source can fail here alone only where its text
# means something else to MinGW. Only those sources are compiled; a source is one when it, or a header of the
# program it includes (at any depth), has, outside comments and literals, any of:
#   - a platform macro (Q_OS_*, Q_CC_*, _WIN32, WIN32, __MINGW*, _MSC_VER, __linux__, ...) or __has_include;
#   - an #include of a header of neither the program, Qt, QCoro nor the C and C++ libraries: the system's
#     (windows.h, unistd.h, ...), PEGTL's (which brings windows.h) and OpenSSL's (which has Windows branches);
#   - a type whose size or kind is the platform's (long: 32 bits on Windows; wchar_t: 16) or one that stands
#     for another type there (size_t, int64_t, intptr_t, ptrdiff_t, time_t, ...: unsigned long on Linux,
#     unsigned long long on Windows, so overloads on both are one), wide strings, std::filesystem (wide
#     paths), native handles, va_list, printf-style formats (checked against the platform's types), GCC
#     attributes, asm, __declspec, M_PI and the other M_ constants (not ISO C);
#   - a name that one platform's library headers declare and the other's do not, or a macro the two define
#     differently (Q_OS_WIN, Q_DECL_EXPORT, errno, isnan, Qt's Windows- or Unix-only members such as
#     QProcess::CreateProcessArguments): found by preprocessing every library header the sources include,
#     for Linux and for MinGW, and comparing the names and the macros;
#   - a call of a C library function Windows lacks (setenv, pipe2, geteuid, ...): found from the prototypes
#     of the C library's headers alone, compiled as C for each platform (alone, so that what hangs on a
#     macro another header defines first, such as localtime_r, counts as missing).
# Every other source is the same text on both platforms and names only what both declare alike, so it
# compiles on MinGW as it does on Linux. The files given as arguments go through the same choice.
#
# Arguments: the files to choose from (every .cpp under src/ when none is given). VYN_WINDOWS_CHECK_JOBS sets
# how many compile at once (the number of processors by default), VYN_WINDOWS_CHECK_DIR where its files go
# (build/windows-check by default; emptied first; "selection" there lists each file compiled and why,
# "differing-names" and "missing-c-functions" the names found by comparing the platforms' headers).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh g++-mingw-w64-x86-64-posix

compiler=x86_64-w64-mingw32-g++-posix
build=${VYN_WINDOWS_CHECK_DIR:-$PWD/build/windows-check}
rm -rf "$build"
mkdir -p "$build/include" "$build/include-arch" "$build/moc" "$build/logs"

# The libraries' headers are system headers (their warnings are theirs); the program's own code is held to
# -Werror as in every other build. Only the libraries' own folders go on the search path: /usr/include as a whole would hand MinGW the
# Linux C library's headers.
qt=/usr/include/x86_64-linux-gnu/qt6
ln -s /usr/include/qcoro6 "$build/include/qcoro6"
ln -s /usr/include/tao "$build/include/tao"
ln -s /usr/include/openssl "$build/include/openssl"
ln -s /usr/include/x86_64-linux-gnu/openssl "$build/include-arch/openssl"

flags=(-fsyntax-only -std=c++20 -fcoroutines -Wall -Wextra -Werror
    -D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE
    -DQT_NO_KEYWORDS -DQT_USE_QSTRINGBUILDER '-DVYN_VERSION="0"'
    -DQT_CORE_LIB -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NETWORK_LIB -DQT_SVG_LIB -DQT_CONCURRENT_LIB
    -Isrc -I"$build/moc" -isystem "$build/include" -isystem "$build/include-arch"
    -isystem "$build/include/qcoro6" -isystem "$build/include/qcoro6/qcoro" -isystem "$qt")
for module in "$qt"/Qt*; do
    flags+=(-isystem "$module")
done

# The Linux headers of Qt tell the platform from the compiler's own macros; a MinGW compile must come out as
# Windows, or every Q_OS_WIN branch would be skipped without a word.
probe=$(printf '#include <QtCore/qsystemdetection.h>\n#if !defined(Q_OS_WIN) || defined(Q_OS_LINUX)\n#error not Windows\n#endif\n' |
    "$compiler" "${flags[@]}" -x c++ - 2>&1) || {
    echo "MinGW-w64 with these Qt headers does not compile as Windows: $probe" >&2
    exit 1
}
printf '%s\n' "${flags[@]}" > "$build/flags"

if [ $# -gt 0 ]; then
    candidates=("$@")
else
    mapfile -t candidates < <(find src -name '*.cpp' | sort)
fi

# The sources whose text means something else to MinGW (see the top of this file) go to $build/compiled, one a
# line, and with the reasons for each to $build/selection.
python3 - "$compiler" "$build" "${candidates[@]}" > "$build/compiled" <<'PY'
import os
import re
import subprocess
import sys

compiler, build, candidates = sys.argv[1], sys.argv[2], sys.argv[3:]
identifier = re.compile(r'(?<![\w.])[A-Za-z_]\w*')
include = re.compile(r'^[ \t]*#[ \t]*include[ \t]*[<"]([^>"]+)[>"]', re.M)
platform_macro = re.compile(
    r'\b(Q_OS_\w+|Q_CC_\w+|Q_PROCESSOR_\w+|_WIN32|_WIN64|WIN32|WIN64|__MINGW\w*|_MSC_VER|__linux\w*|__unix\w*|'
    r'__APPLE__|__CYGWIN__|__GLIBC\w*|_POSIX\w*|WINVER|_WIN32_WINNT|_?UNICODE|__has_include)\b')
platform_type = re.compile(
    r'\b(long|wchar_t|wstring|wstring_view|wcout|wcerr|wostream|wistream|wregex|L(?=["\'])|'
    r'u?int(64|_fast\d+|_least64|max|ptr)_t|size_t|ssize_t|ptrdiff_t|off_t|time_t|clock_t|pid_t|mode_t|'
    r'max_align_t|U?LONG_MAX|LONG_MIN|M_[A-Z0-9_]+|va_list|filesystem|native_handle|\w*printf|\w*scanf|'
    r'__attribute__|asm|__asm__|__declspec)\b|\[\[\s*gnu::')
# The C++ library's headers. What those of the C library among them (<cmath>, <cstdlib>, ...) declare
# otherwise on each platform is among the names the comparison below finds.
cxx_headers = set(
    'algorithm any array atomic barrier bit bitset charconv chrono compare complex concepts condition_variable '
    'coroutine deque exception execution expected format forward_list functional future initializer_list '
    'iomanip ios iosfwd iostream istream iterator latch limits list locale map memory memory_resource mutex new '
    'numbers numeric optional ostream queue random ranges ratio regex scoped_allocator semaphore set '
    'shared_mutex source_location span sstream stack stdexcept stop_token streambuf string string_view '
    'syncstream system_error thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility '
    'valarray variant vector version'.split())
c_headers = set(
    'cassert cctype cerrno cfenv cfloat cinttypes climits clocale cmath csetjmp csignal cstdarg cstddef cstdint '
    'cstdio cstdlib cstring ctime cuchar cwchar cwctype'.split())
# The headers of the libraries whose API is one on every platform but for the names only one platform's
# headers declare, which the comparison below finds.
portable_library = re.compile(r'(Q\w*|Qt\w*/\w+|QCoro/\w+)')


def code_of(text):
    # The text without its comments, and its string and character literals (raw ones too) emptied: "", ''.
    text = re.sub(r'R"([^(\s]{0,16})\((?:.|\n)*?\)\1"', '""', text)
    return re.sub(r'//[^\n]*|/\*(?:.|\n)*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                  lambda match: match.group(0)[0] * 2 if match.group(0)[0] in '"\'' else ' ', text)


texts = {}


def text_of(path):
    if path not in texts:
        with open(path, encoding='utf-8', errors='replace') as source:
            texts[path] = source.read()
    return texts[path]


def includes(path):
    # For each #include of the file: (the program's header, None) or (None, the library header).
    found = []
    for name in include.findall(text_of(path)):
        for candidate in (os.path.join(os.path.dirname(path), name), os.path.join('src', name)):
            if os.path.isfile(candidate):
                found.append((os.path.normpath(candidate), None))
                break
        else:
            # Its own moc output (written below) is the program's too.
            found.append((None, name) if not name.endswith('.moc') else (None, None))
    return found


def closure(path):
    # The file and every header of the program it includes, at any depth.
    seen, todo = [path], [path]
    while todo:
        for header, _ in includes(todo.pop()):
            if header and header not in seen:
                seen.append(header)
                todo.append(header)
    return seen


parts_of = {path: closure(path) for path in candidates}
library = sorted({name for parts in parts_of.values() for part in parts
                  for _, name in includes(part) if name})
# The library headers both platforms have, less PEGTL's (which brings windows.h) and OpenSSL's: the sources
# that include those or the system's own headers are compiled anyway.
umbrella = os.path.join(build, 'library-headers.cpp')
with open(umbrella, 'w') as out:
    out.writelines(f'#include <{name}>\n' for name in library
                   if name in cxx_headers or name in c_headers or portable_library.fullmatch(name))
# The C library's headers alone, compiled as C: what a source sees of the C library when nothing before them
# defined the macros some of their declarations hang on (M_PI on _USE_MATH_DEFINES, localtime_r on the
# threads' _POSIX_THREAD_SAFE_FUNCTIONS), and each function by its prototype (-aux-info), not by the words of
# its declaration.
c_library = os.path.join(build, 'c-library.c')
with open(c_library, 'w') as out:
    out.writelines(f'#include <{name[1:]}.h>\n' for name in sorted(c_headers))
with open(os.path.join(build, 'flags')) as flag_file:
    windows_flags = [flag for flag in flag_file.read().split('\n')
                     if flag and flag not in ('-fsyntax-only', '-Werror')]
# As CMake builds on Linux: with GNU extensions.
linux_flags = ['-std=gnu++20' if flag == '-std=c++20' else flag for flag in windows_flags
               if not re.match(r'-D(_WIN32_WINNT|WINVER|UNICODE|_UNICODE)=?', flag)]
c_compiler = compiler.replace('g++', 'gcc')
# As g++ on Linux, which defines _GNU_SOURCE; MinGW's in strict ISO mode as the compile below.
c_flags = {'Windows': [c_compiler, '-std=c17'], 'Linux': ['gcc', '-std=gnu17', '-D_GNU_SOURCE']}
commands = {}
for platform, tool, flags in (('Windows', compiler, windows_flags), ('Linux', 'g++', linux_flags)):
    commands[platform, 'names'] = [tool, *flags, '-E', '-P', umbrella]
    commands[platform, 'macros'] = [tool, *flags, '-E', '-dM', umbrella]
    commands[platform, 'C macros'] = [*c_flags[platform], '-E', '-dM', c_library]
    commands[platform, 'C functions'] = [*c_flags[platform], '-fsyntax-only', '-aux-info',
                                         os.path.join(build, f'c-library-{platform}.aux'), c_library]
runs = {key: subprocess.Popen(command, stdout=subprocess.PIPE, text=True, errors='replace')
        for key, command in commands.items()}
output = {}
for key, run in runs.items():
    output[key] = run.communicate()[0]
    if run.returncode != 0:
        sys.exit(f'the library headers do not preprocess for {key[0]}: {" ".join(commands[key])}')
for platform in ('Windows', 'Linux'):
    with open(os.path.join(build, f'c-library-{platform}.aux'), encoding='utf-8', errors='replace') as aux:
        output[platform, 'C functions'] = aux.read()


def names(preprocessed):
    return set(identifier.findall(re.sub(r'"(?:\\.|[^"\\\n])*"', ' ', preprocessed)))


def functions(prototypes):
    # The function of each line of -aux-info: "/* file:line:NC */ extern int name (int, char *);".
    return set(re.findall(r'^/\*.*?\*/[^(]*?(\w+) \(', prototypes, re.M))


def macros(definitions):
    return dict(re.findall(r'^#define (\w+)(.*)$', definitions, re.M))


differing = names(output['Windows', 'names']) ^ names(output['Linux', 'names'])
for kind in ('macros', 'C macros'):
    windows_macros, linux_macros = macros(output['Windows', kind]), macros(output['Linux', kind])
    differing |= {name for name in windows_macros.keys() | linux_macros.keys()
                  if windows_macros.get(name) != linux_macros.get(name)}
# The C library's functions Windows lacks. A source calls one by its bare name, std:: or :: and a bracket,
# or takes its address; not as a member (file.close(), model->index(...), Class::read) nor where it declares
# a name of its own (ExpressionPtr index, int read() const).
missing_functions = functions(output['Linux', 'C functions']) - functions(output['Windows', 'C functions'])
not_a_call = re.compile(r'(\.|->|(?<!\bstd)(?<!\w)\w+::|[\w>]\s+|[\w>]\s*[&*]\s*)$')
with open(os.path.join(build, 'differing-names'), 'w') as out:
    out.writelines(f'{name}\n' for name in sorted(differing))
with open(os.path.join(build, 'missing-c-functions'), 'w') as out:
    out.writelines(f'{name}\n' for name in sorted(missing_functions))


def found(pattern, code):
    return sorted({match.group(0) for match in pattern.finditer(code)})


def called(match, code):
    # Whether the name matched is called (name(...) as no declaration nor member) or has its address taken.
    before, after = code[max(0, match.start() - 80):match.start()], code[match.end():]
    if re.match(r'\s*\(', after):
        return not not_a_call.search(before)
    return re.search(r'[^\w>\s]\s*&\s*(::\s*|std::\s*)?$', before) is not None


def reasons(path):
    code = code_of(text_of(path))
    why = [f'platform macro {name}' for name in found(platform_macro, code)]
    why += [f'#include <{name}>' for _, name in includes(path) if name and name not in cxx_headers and
            name not in c_headers and not portable_library.fullmatch(name)]
    why += [f'{name}, of the platform' for name in found(platform_type, code)]
    why += [f'{name}, which the two platforms define differently'
            for name in sorted(set(identifier.findall(code)) & differing)]
    why += [f'{name}, a C function Windows lacks' for name in sorted(
        {match.group(0) for match in identifier.finditer(code)
         if match.group(0) in missing_functions and called(match, code)})]
    return why


with open(os.path.join(build, 'selection'), 'w') as selection:
    for path in candidates:
        why = [f'{part}: {reason}' for part in parts_of[path] for reason in reasons(part)]
        if why:
            print(path)
            selection.write(f'{path}\n' + ''.join(f'    {reason}\n' for reason in why))
PY
mapfile -t files < "$build/compiled"
echo "Windows compile check: ${#files[@]} of ${#candidates[@]} files read differently on Windows" \
    "(reasons in $build/selection)"

# A source that includes its own moc output gets it from Debian's moc.
moc=/usr/lib/qt6/libexec/moc
for file in "${files[@]}"; do
    while read -r generated; do
        "$moc" -o "$build/moc/$generated" "$file"
    done < <(sed -n 's/^#include "\([^"/]*\.moc\)"$/\1/p' "$file")
done

export compiler build
compile_one() {
    local log
    log="$build/logs/$(echo "$1" | tr '/' '_').log"
    mapfile -t compile_flags < "$build/flags"
    if ! "$compiler" "${compile_flags[@]}" "$1" > "$log" 2>&1; then
        echo "FAILED $1"
        cat "$log"
        return 1
    fi
}
export -f compile_one

jobs=${VYN_WINDOWS_CHECK_JOBS:-$(nproc)}
status=0
if [ ${#files[@]} -gt 0 ]; then
    printf '%s\n' "${files[@]}" | xargs -P "$jobs" -I{} bash -c 'compile_one "$1"' _ {} || status=$?
fi
if [ "$status" -ne 0 ]; then
    echo "Windows compile check: ${#files[@]} files, failed" >&2
    exit 1
fi
echo "Windows compile check: ${#files[@]} files compile"
