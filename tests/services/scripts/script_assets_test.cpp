#include "lua/lua_parser.h"

#include <QFile>

#include <gtest/gtest.h>

namespace vyn {
namespace {

// The shipped scripts are read from the resources, as the program reads them, and must parse as they stand:
// UTF-8 without a byte-order mark and with LF line ends, which the grammar requires.
TEST(ScriptAssets, ShippedScriptsParse) {
    for (const QString &path : {QStringLiteral(":/assets/lua/system_analyzer.lua"),
                                QStringLiteral(":/assets/lua/product_rules.lua")}) {
        SCOPED_TRACE(path.toStdString());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        EXPECT_FALSE(bytes.contains('\r'));
        EXPECT_TRUE(bytes.endsWith('\n'));
        EXPECT_NO_THROW(lua::parse(QString::fromUtf8(bytes)));
    }
}

} // namespace
} // namespace vyn
