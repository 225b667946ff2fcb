#include "platform/windows_cleanup_rules.h"

#include <cerrno>
#include <limits>

namespace vyn::platform::windows_cleanup {

namespace {

// Win32 error codes the layer tells apart.
enum Win32Error : std::uint32_t {
    fileNotFound = 2,
    pathNotFound = 3,
    accessDenied = 5,
    notEnoughMemory = 8,
    outOfMemory = 14,
    notSameDevice = 17,
    sharingViolation = 32,
    lockViolation = 33,
    fileExists = 80,
    invalidName = 123,
    directoryNotEmpty = 145,
    badPathName = 161,
    alreadyExists = 183,
    notADirectory = 267,
    deletePending = 303,
    stoppedOnSymbolicLink = 681,
    userMappedFile = 1224,
    cannotAccessFile = 1920,
    cannotResolveFileName = 1921,
    privilegeNotHeld = 1314,
};

// 100 ns intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t epochDifference = 116444736000000000LL;

bool isHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void appendCodePoint(std::string &out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

EntryKind entryKind(std::uint32_t attributes, std::uint32_t reparseTag) {
    if ((attributes & attribute::reparsePoint) != 0 || reparseTag != 0)
        return EntryKind::link;
    if ((attributes & attribute::directory) != 0)
        return EntryKind::folder;
    if ((attributes & attribute::device) != 0)
        return EntryKind::other;
    return EntryKind::regularFile;
}

EntryKind entryKindBySources(std::uint32_t listedAttributes, std::uint32_t openedAttributes,
                             std::uint32_t reparseTag, bool openedInPlace) {
    constexpr std::uint32_t decisive = attribute::reparsePoint | attribute::directory;
    if (!openedInPlace || ((listedAttributes ^ openedAttributes) & decisive) != 0)
        return EntryKind::disputed;
    return entryKind(openedAttributes, reparseTag);
}

bool openedInPlace(const Placement &placement) {
    if (placement.listedId == 0 || placement.listedId != placement.openedId ||
        placement.folderVolume != placement.openedVolume || placement.folderPath.empty())
        return false;
    std::wstring_view path = placement.openedPath;
    if (!path.starts_with(placement.folderPath))
        return false;
    path.remove_prefix(placement.folderPath.size());
    if (!placement.folderPath.ends_with(L'\\')) {
        if (!path.starts_with(L'\\'))
            return false;
        path.remove_prefix(1);
    }
    const auto namedBy = [&](std::wstring_view name) {
        if (path == name)
            return true;
        const std::size_t kept = name.find_last_not_of(L". ");
        return kept != std::wstring_view::npos && path == name.substr(0, kept + 1);
    };
    return !path.empty() && (namedBy(placement.name) || namedBy(placement.listedName));
}

int errorNumber(std::uint32_t win32Error) {
    switch (win32Error) {
    case 0:
        return 0;
    case fileNotFound:
    case pathNotFound:
    case invalidName:
    case badPathName:
    case deletePending:
        return ENOENT;
    case accessDenied:
    case privilegeNotHeld:
        return EACCES;
    case sharingViolation:
    case lockViolation:
    case userMappedFile:
        return EBUSY;
    case notADirectory:
        return ENOTDIR;
    case directoryNotEmpty:
        return ENOTEMPTY;
    case stoppedOnSymbolicLink:
    case cannotAccessFile:
    case cannotResolveFileName:
        return ELOOP;
    case notSameDevice:
        return EXDEV;
    case fileExists:
    case alreadyExists:
        return EEXIST;
    case notEnoughMemory:
    case outOfMemory:
        return ENOMEM;
    default:
        return EIO;
    }
}

std::int64_t unixNanoseconds(std::uint64_t fileTime) {
    constexpr auto limits = std::numeric_limits<std::int64_t>();
    if (fileTime > static_cast<std::uint64_t>(limits.max()))
        return limits.max();
    const std::int64_t units = static_cast<std::int64_t>(fileTime) - epochDifference;
    if (units > limits.max() / 100)
        return limits.max();
    if (units < limits.min() / 100)
        return limits.min();
    return units * 100;
}

std::uint64_t fileTimeOf(std::int64_t unixNanoseconds) {
    std::int64_t units = unixNanoseconds / 100;
    if (unixNanoseconds % 100 < 0)
        units -= 1;
    return units < -epochDifference ? 0 : static_cast<std::uint64_t>(units + epochDifference);
}

bool isPlainName(std::wstring_view name) {
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (const wchar_t unit : name)
        if (unit == L'\\' || unit == L'/' || unit == L'\0')
            return false;
    return true;
}

std::wstring extendedPath(std::wstring_view path) {
    // Already extended: the system takes such a path as it is written, "/" included.
    if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return std::wstring(path);
    std::wstring text(path);
    for (wchar_t &unit : text)
        if (unit == L'/')
            unit = L'\\';
    if (text.starts_with(L"\\\\?\\") || text.starts_with(L"\\\\.\\"))
        return text; // written with "/": "//?/C:/x"
    const bool drive = text.size() >= 3 && text[1] == L':' && text[2] == L'\\' &&
                       ((text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z'));
    if (drive)
        return L"\\\\?\\" + text;
    if (text.rfind(L"\\\\", 0) == 0 && text.size() > 2)
        return L"\\\\?\\UNC\\" + text.substr(2);
    return std::wstring(path);
}

std::string toWtf8(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const auto unit = static_cast<std::uint32_t>(utf16[i]) & 0xFFFF;
        if (isHighSurrogate(unit) && i + 1 < utf16.size()) {
            const auto next = static_cast<std::uint32_t>(utf16[i + 1]) & 0xFFFF;
            if (isLowSurrogate(next)) {
                appendCodePoint(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        appendCodePoint(out, unit);
    }
    return out;
}

std::size_t decodeUtf8Sequence(std::string_view bytes, std::size_t at, std::uint32_t &codePoint,
                               bool allowSurrogates) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    std::size_t length = 0;
    std::uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        minimum = 0x80;
        codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        minimum = 0x800;
        codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        minimum = 0x10000;
        codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + i) & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || codePoint > 0x10FFFF || (surrogate && !allowSurrogates) ? 0 : length;
}

bool fromWtf8(std::string_view bytes, std::wstring &utf16) {
    utf16.clear();
    bool afterHighSurrogate = false;
    for (std::size_t at = 0; at < bytes.size();) {
        std::uint32_t codePoint = 0;
        const std::size_t length = decodeUtf8Sequence(bytes, at, codePoint, true);
        if (length == 0)
            return false;
        // A pair written as two three-byte surrogates is the four-byte form's: not the one byte form.
        if (afterHighSurrogate && isLowSurrogate(codePoint))
            return false;
        afterHighSurrogate = isHighSurrogate(codePoint);
        if (codePoint >= 0x10000) {
            utf16.push_back(static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
            utf16.push_back(static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
        } else {
            utf16.push_back(static_cast<wchar_t>(codePoint));
        }
        at += length;
    }
    return true;
}

} // namespace vyn::platform::windows_cleanup
