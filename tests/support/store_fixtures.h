#pragma once

// Store pages and judges shared by the store tests.

#include "domain/store_offer.h"
#include "services/store/store_offer_matching.h"

#include <QFile>
#include <QString>

namespace vyn::test {

// A fixture page of tests/fixtures/store/, as text.
inline QString storeFixture(const QString &name) {
    QFile file(QStringLiteral(VYN_TEST_FIXTURES "/store/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Product rules that accept every title and leave the verdict to model-token matching, as the rules do for
// processors and graphics cards.
inline store::TitleJudge acceptingJudge() {
    return [](const QString &, const QString &) {
        return ProductRuleResult{true, false, QStringLiteral("cpu")};
    };
}

} // namespace vyn::test
