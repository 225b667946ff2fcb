// The fuzzers' kept inputs, replayed without the fuzzer: every file of fuzz/regressions/<harness>/ (the
// minimised inputs of faults found), fuzz/corpus/<harness>/ and the further seed folders of
// fuzz/seed_folders.txt (the seeds) fed to the harness's entry.

#include "fuzz_entries.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <ostream>
#include <string>
#include <vector>

namespace {

const QString sourceDir = QStringLiteral(VYN_SOURCE_DIR);
const QStringList keptFolders = {QStringLiteral("fuzz/regressions"), QStringLiteral("fuzz/corpus")};

struct KeptInput {
    QString entry;
    QString path; // relative to the project root
};

struct SeedFolder {
    QString entry;
    QString folder; // relative to the project root
};

// The `<harness> <folder>` lines of fuzz/seed_folders.txt.
std::vector<SeedFolder> furtherSeedFolders() {
    std::vector<SeedFolder> folders;
    QFile file(sourceDir + QStringLiteral("/fuzz/seed_folders.txt"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return folders;
    QTextStream lines(&file);
    while (!lines.atEnd()) {
        const QString line = lines.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.size() == 2)
            folders.push_back({words[0], words[1]});
    }
    return folders;
}

// Every seed folder with its entry: fuzz/corpus/<entry>/ and fuzz/regressions/<entry>/ of each entry folder
// there, then the further ones.
std::vector<SeedFolder> seedFolders() {
    std::vector<SeedFolder> folders;
    for (const QString &kept : keptFolders) {
        const QDir root(sourceDir + QLatin1Char('/') + kept);
        for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
            folders.push_back({entry, kept + QLatin1Char('/') + entry});
    }
    for (SeedFolder &further : furtherSeedFolders())
        folders.push_back(std::move(further));
    return folders;
}

std::vector<KeptInput> keptInputs() {
    std::vector<KeptInput> inputs;
    for (const SeedFolder &seeds : seedFolders()) {
        const QDir folder(sourceDir + QLatin1Char('/') + seeds.folder);
        for (const QString &file : folder.entryList(QDir::Files, QDir::Name))
            inputs.push_back({seeds.entry, seeds.folder + QLatin1Char('/') + file});
    }
    return inputs;
}

void PrintTo(const KeptInput &input, std::ostream *out) {
    *out << input.entry.toStdString() << " on " << input.path.toStdString();
}

class FuzzKeptInput : public testing::TestWithParam<KeptInput> {};

TEST_P(FuzzKeptInput, EntryHandlesIt) {
    const KeptInput &input = GetParam();
    const vyn::fuzz::FuzzEntry *entry = vyn::fuzz::findFuzzEntry(input.entry.toUtf8().constData());
    ASSERT_NE(entry, nullptr) << "no fuzz entry for the folder " << input.path.toStdString();
    QFile file(sourceDir + QLatin1Char('/') + input.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.path.toStdString();
    try {
        entry->run(file.readAll());
    } catch (const std::exception &failure) {
        FAIL() << input.path.toStdString() << ": " << failure.what();
    }
}

// The same file may seed two entries: the name carries the entry.
std::string testName(const testing::TestParamInfo<KeptInput> &info) {
    std::string name;
    for (const char c : QString(info.param.entry + QLatin1Char('_') + info.param.path).toStdString())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzKeptInput, testing::ValuesIn(keptInputs()), testName);

// Every harness has seeds, so that the replay above covers each entry.
TEST(FuzzKeptInputs, EveryEntryHasSeeds) {
    const std::vector<KeptInput> inputs = keptInputs();
    for (const vyn::fuzz::FuzzEntry &entry : vyn::fuzz::fuzzEntries()) {
        const bool seeded = std::ranges::any_of(
            inputs, [&](const KeptInput &input) { return input.entry == QLatin1String(entry.name); });
        EXPECT_TRUE(seeded) << entry.name;
    }
}

// A further seed folder names an entry and a folder that exist: a renamed folder would silently take its seeds
// out of the fuzzer's and the replay's hands.
TEST(FuzzKeptInputs, FurtherSeedFoldersExist) {
    const std::vector<SeedFolder> further = furtherSeedFolders();
    EXPECT_FALSE(further.empty());
    for (const SeedFolder &seeds : further) {
        EXPECT_NE(vyn::fuzz::findFuzzEntry(seeds.entry.toUtf8().constData()), nullptr) << seeds.entry.toStdString();
        EXPECT_FALSE(QDir(sourceDir + QLatin1Char('/') + seeds.folder).entryList(QDir::Files).isEmpty())
            << seeds.folder.toStdString();
    }
}

} // namespace
