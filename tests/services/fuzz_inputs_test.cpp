// The fuzzers' kept inputs, replayed without the fuzzer: every file of fuzz/regressions/<harness>/ (the
// minimised inputs of faults found) and fuzz/corpus/<harness>/ (the seeds) fed to the harness's entry.

#include "fuzz_entries.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <cctype>
#include <exception>
#include <string>
#include <vector>

namespace {

const QString fuzzDir = QStringLiteral(VYN_SOURCE_DIR "/fuzz");
const QStringList keptFolders = {QStringLiteral("regressions"), QStringLiteral("corpus")};

struct KeptInput {
    QString entry;
    QString path; // relative to fuzz/
};

std::vector<KeptInput> keptInputs() {
    std::vector<KeptInput> inputs;
    for (const QString &kept : keptFolders) {
        const QDir root(fuzzDir + QLatin1Char('/') + kept);
        for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QDir folder(root.filePath(entry));
            for (const QString &file : folder.entryList(QDir::Files, QDir::Name))
                inputs.push_back({entry, kept + QLatin1Char('/') + entry + QLatin1Char('/') + file});
        }
    }
    return inputs;
}

class FuzzKeptInput : public testing::TestWithParam<KeptInput> {};

TEST_P(FuzzKeptInput, EntryHandlesIt) {
    const KeptInput &input = GetParam();
    const vyn::fuzz::FuzzEntry *entry = vyn::fuzz::findFuzzEntry(input.entry.toUtf8().constData());
    ASSERT_NE(entry, nullptr) << "no fuzz entry for the folder " << input.path.toStdString();
    QFile file(fuzzDir + QLatin1Char('/') + input.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << input.path.toStdString();
    try {
        entry->run(file.readAll());
    } catch (const std::exception &failure) {
        FAIL() << input.path.toStdString() << ": " << failure.what();
    }
}

std::string testName(const testing::TestParamInfo<KeptInput> &info) {
    std::string name;
    for (const char c : info.param.path.toStdString())
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Kept, FuzzKeptInput, testing::ValuesIn(keptInputs()), testName);

// Every harness has seeds, so that the replay above covers each entry.
TEST(FuzzKeptInputs, EveryEntryHasSeeds) {
    for (const vyn::fuzz::FuzzEntry &entry : vyn::fuzz::fuzzEntries()) {
        const QDir seeds(fuzzDir + QStringLiteral("/corpus/") + QLatin1String(entry.name));
        EXPECT_FALSE(seeds.entryList(QDir::Files).isEmpty()) << entry.name;
    }
}

} // namespace
