#include "features/technical_centre/technical_test_support.h"

#include "widgets/vyn_status_badge.h"

#include <QFile>
#include <QJsonDocument>

#include <ctime>

namespace vyn::test {

SaoPauloClock::SaoPauloClock() {
    environment_.emplace().set("TZ", "America/Sao_Paulo");
    tzset();
}

SaoPauloClock::~SaoPauloClock() {
    environment_.reset(); // the zone of before
    tzset();
}

QJsonObject sampleAnswer(const QString &path) {
    QFile answer(QStringLiteral(VYN_TEST_FIXTURES "/machines/") + path);
    if (!answer.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(answer.readAll()).object();
}

bool showsBadge(QWidget *root, const QString &text) {
    for (VynStatusBadge *badge : root->findChildren<VynStatusBadge *>())
        if (badge->text() == text)
            return true;
    return false;
}

} // namespace vyn::test
