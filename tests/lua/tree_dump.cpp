#include "tree_dump.h"

namespace vyn::lua::test {

namespace {

QString list(const ExpressionList &items) {
    QStringList parts;
    for (const auto &e : items) {
        parts << dump(*e);
    }
    return parts.join(QStringLiteral(", "));
}

QString withComment(const Ast &node, QString text) {
    if (node.comment()) {
        text += QStringLiteral(" #") + *node.comment();
    }
    return text;
}

} // namespace

QString dump(const Ast &node) {
    switch (node.kind()) {
    case NodeKind::Block: {
        QStringList parts;
        for (const auto &s : static_cast<const Block &>(node).statements()) {
            parts << dump(*s);
        }
        return QStringLiteral("{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    case NodeKind::Assign: {
        const auto &a = static_cast<const Assign &>(node);
        return withComment(node, QString(a.isLocal() ? QStringLiteral("local ") : QString()) +
                                     a.targets().join(QStringLiteral(",")) + QStringLiteral(" = ") +
                                     list(a.values()));
    }
    case NodeKind::If: {
        const auto &i = static_cast<const If &>(node);
        QString out = QStringLiteral("if ") + dump(*i.condition()) + dump(*i.thenBlock());
        if (i.elseIfs()) {
            for (const auto &e : *i.elseIfs()) {
                out += QStringLiteral(" elseif ") + dump(*e.condition) + dump(*e.block);
            }
        }
        if (i.elseBlock()) {
            out += QStringLiteral(" else") + dump(*i.elseBlock());
        }
        return out;
    }
    case NodeKind::While: {
        const auto &w = static_cast<const While &>(node);
        return QStringLiteral("while ") + dump(*w.condition()) + dump(*w.body());
    }
    case NodeKind::Repeat: {
        const auto &r = static_cast<const Repeat &>(node);
        return QStringLiteral("repeat") + dump(*r.body()) + QStringLiteral(" until ") + dump(*r.condition());
    }
    case NodeKind::For: {
        const auto &f = static_cast<const For &>(node);
        return QStringLiteral("for ") + f.variable() + QStringLiteral("=") + dump(*f.start()) +
               QStringLiteral(",") + dump(*f.limit()) +
               (f.step() ? QStringLiteral(",") + dump(*f.step()) : QString()) + dump(*f.body());
    }
    case NodeKind::ForEach: {
        const auto &f = static_cast<const ForEach &>(node);
        return QStringLiteral("for ") + f.names().join(QStringLiteral(",")) + QStringLiteral(" in ") +
               list(f.iterators()) + dump(*f.body());
    }
    case NodeKind::FunctionDef: {
        const auto &f = static_cast<const FunctionDef &>(node);
        return QString(f.isLocal() ? QStringLiteral("local ") : QString()) + QStringLiteral("function ") +
               f.name() + QStringLiteral("(") + f.parameters().join(QStringLiteral(",")) +
               (f.isVariadic() ? QStringLiteral("...") : QString()) + QStringLiteral(")") + dump(*f.body());
    }
    case NodeKind::Return: {
        const auto &r = static_cast<const Return &>(node);
        return withComment(node, r.values() ? QStringLiteral("return ") + list(*r.values())
                                            : QStringLiteral("return"));
    }
    case NodeKind::Break:
        return QStringLiteral("break");
    case NodeKind::Call: {
        const auto &c = static_cast<const Call &>(node);
        return withComment(node, QStringLiteral("Call ") + c.name() + QStringLiteral("(") +
                                     list(c.arguments()) + QStringLiteral(")"));
    }
    case NodeKind::CallFieldAccess: {
        const auto &c = static_cast<const CallFieldAccess &>(node);
        return QStringLiteral("CallField ") + dump(*c.target()) + QStringLiteral("(") + list(c.arguments()) +
               QStringLiteral(")");
    }
    case NodeKind::CallExpression: {
        const auto &c = static_cast<const CallExpression &>(node);
        return QStringLiteral("CallExpr ") + dump(*c.callee()) + QStringLiteral("(") + list(c.arguments()) +
               QStringLiteral(")");
    }
    case NodeKind::SingleLineComment:
        return QStringLiteral("--'") + static_cast<const SingleLineComment &>(node).text() +
               QStringLiteral("'");
    case NodeKind::MultiLineComment:
        return QStringLiteral("--[['") + static_cast<const MultiLineComment &>(node).text() +
               QStringLiteral("']]");
    case NodeKind::VarRef:
        return static_cast<const VarRef &>(node).name();
    case NodeKind::VariadicArgs:
        return QStringLiteral("...");
    case NodeKind::FieldAccess: {
        const auto &f = static_cast<const FieldAccess &>(node);
        return dump(*f.target()) + QStringLiteral(".") + f.name();
    }
    case NodeKind::Index: {
        const auto &i = static_cast<const Index &>(node);
        return dump(*i.target()) + QStringLiteral("[") + dump(*i.key()) + QStringLiteral("]");
    }
    case NodeKind::Table: {
        QStringList parts;
        for (const auto &f : static_cast<const Table &>(node).fields()) {
            QString p;
            if (f.name()) {
                p = *f.name() + QStringLiteral("=");
            } else if (f.index()) {
                p = QStringLiteral("[") + dump(*f.index()) + QStringLiteral("]=");
            }
            p += dump(*f.value());
            if (f.comment()) {
                p += QStringLiteral(" #") + *f.comment();
            }
            parts << p;
        }
        return QStringLiteral("Table{") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    case NodeKind::InlineFunction: {
        const auto &f = static_cast<const InlineFunction &>(node);
        return QStringLiteral("function(") + f.parameters().join(QStringLiteral(",")) + QStringLiteral(")") +
               dump(*f.body());
    }
    case NodeKind::LuaString:
        return QStringLiteral("'") + static_cast<const LuaString &>(node).text() + QStringLiteral("'");
    case NodeKind::Number: {
        const Value &v = static_cast<const Number &>(node).value();
        return v.isInteger() ? QString::number(v.asInteger()) : realText(v.asReal());
    }
    case NodeKind::Bool:
        return static_cast<const Bool &>(node).flag() ? QStringLiteral("true") : QStringLiteral("false");
    case NodeKind::Nil:
        return QStringLiteral("nil");
    case NodeKind::Add:
    case NodeKind::Multiply:
    case NodeKind::Concatenate:
    case NodeKind::And:
    case NodeKind::Or:
        return nodeName(node.kind()) + QStringLiteral("(") +
               list(static_cast<const OperandsExpression &>(node).operands()) + QStringLiteral(")");
    case NodeKind::Not:
    case NodeKind::Negative:
    case NodeKind::Length:
        return nodeName(node.kind()) + QStringLiteral("(") +
               dump(*static_cast<const UnaryExpression &>(node).operand()) + QStringLiteral(")");
    default: {
        const auto &b = static_cast<const BinaryExpression &>(node);
        return nodeName(node.kind()) + QStringLiteral("(") + dump(*b.left()) + QStringLiteral(", ") +
               dump(*b.right()) + QStringLiteral(")");
    }
    }
}

} // namespace vyn::lua::test
