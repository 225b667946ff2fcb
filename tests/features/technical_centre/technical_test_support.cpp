#include "features/technical_centre/technical_test_support.h"

#include "widgets/vyn_status_badge.h"

namespace vyn::test {

bool showsBadge(QWidget *root, const QString &text) {
    for (VynStatusBadge *badge : root->findChildren<VynStatusBadge *>())
        if (badge->text() == text)
            return true;
    return false;
}

} // namespace vyn::test
