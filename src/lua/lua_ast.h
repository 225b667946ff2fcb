#pragma once

// The syntax tree of a script. Nodes are immutable once the parser has built them and are shared read-only
// by every evaluation. Every node has structural equality (operator==), a hash code consistent with it and
// double dispatch through Visitor.

#include "lua/lua_names.h"
#include "lua/lua_value.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace vyn::lua {

enum class NodeKind : std::uint8_t {
    Block,
    Assign,
    If,
    While,
    Repeat,
    For,
    ForEach,
    FunctionDef,
    Return,
    Break,
    Call,
    CallFieldAccess,
    CallExpression,
    SingleLineComment,
    MultiLineComment,
    VarRef,
    VariadicArgs,
    FieldAccess,
    Index,
    Table,
    InlineFunction,
    LuaString,
    Number,
    Bool,
    Nil,
    Add,
    Multiply,
    Concatenate,
    And,
    Or,
    Subtract,
    Divide,
    Modulo,
    Exponent,
    Equals,
    NotEquals,
    Less,
    LessEq,
    Greater,
    GreaterEq,
    Not,
    Negative,
    Length,
};

// One place a name can be bound at run time: the scope that many scopes out from the running one, and the
// slot of that scope.
struct SlotRef {
    std::uint32_t hops = 0;
    std::uint32_t slot = 0;
};

// Where one use of a name is looked for: the slots of the enclosing scopes that can bind that name,
// innermost first; past them, the globals. Filled by resolveSlots (lua_slots.h); until then, or when more
// scopes bind the name than it holds, the name is looked for by its number through every scope.
struct NameSlots {
    static constexpr int kMax = 3;
    bool byName = true;
    std::uint8_t count = 0;
    SlotRef refs[kMax];
};

class Visitor;
class Ast;
class Block;
class Statement;
class Expression;
class FieldAccess;

using AstPtr = std::shared_ptr<const Ast>;
using BlockPtr = std::shared_ptr<const Block>;
using StatementPtr = std::shared_ptr<const Statement>;
using ExpressionPtr = std::shared_ptr<const Expression>;
using ExpressionList = std::vector<ExpressionPtr>;

class Ast {
public:
    virtual ~Ast() = default;
    NodeKind kind() const noexcept { return kind_; }
    // The inline comment the parser attached (Return, Call and Assign only); absent elsewhere.
    const std::optional<QString> &comment() const noexcept { return comment_; }
    void setComment(std::optional<QString> c) { comment_ = std::move(c); }
    // Height of the subtree (a leaf is 1); the parser keeps it bounded.
    int height() const noexcept { return height_; }
    // Whether the subtree holds a function definition or an anonymous function, that is, whether running it
    // can make a function value that keeps the running scope alive.
    bool makesFunctions() const noexcept { return makesFunctions_; }
    // True for every expression, the three call nodes included.
    bool isExpression() const noexcept;
    // For an operator of exactly two operands: whether both are variables or literals, which can be read
    // in place and without any effect.
    bool plainOperands() const noexcept { return plainOperands_; }
    // The two operands when they are plain (left, then right); null otherwise.
    const Ast *plainLeft() const noexcept { return plainLeft_; }
    const Ast *plainRight() const noexcept { return plainRight_; }

    virtual Value accept(Visitor &visitor) const = 0;
    virtual bool equals(const Ast &other) const = 0;
    virtual std::size_t hash() const = 0;
    // The text form of InlineFunction, VariadicArgs, CallExpression and the comments; "Instance of 'X'" for
    // the other nodes, which have none of their own.
    virtual QString toString() const;

    bool operator==(const Ast &other) const { return this == &other || equals(other); }
    bool operator!=(const Ast &other) const { return !(*this == other); }

protected:
    explicit Ast(NodeKind kind)
        : kind_(kind) {}
    // Records a child: the height and the function flag follow from the children.
    void adoptChild(const Ast *child) {
        if (!child) {
            return;
        }
        if (child->height_ + 1 > height_) {
            height_ = child->height_ + 1;
        }
        makesFunctions_ = makesFunctions_ || child->makesFunctions_;
    }
    void markMakesFunctions() { makesFunctions_ = true; }
    void notePlainOperands(const Ast *a, const Ast *b) noexcept;

private:
    NodeKind kind_;
    bool plainOperands_ = false;
    const Ast *plainLeft_ = nullptr;
    const Ast *plainRight_ = nullptr;
    int height_ = 1;
    bool makesFunctions_ = false;
    std::optional<QString> comment_;
};

QString nodeName(NodeKind kind);

class Block final : public Ast {
public:
    explicit Block(std::vector<StatementPtr> statements = {});
    Block(const Block &other);
    Block &operator=(const Block &other) = delete;
    const std::vector<StatementPtr> &statements() const noexcept { return statements_; }
    // Whether a statement of this block declares a local of the block's own scope.
    bool declaresLocals() const noexcept { return declaresLocals_; }
    // Number of slots of the block's own scope (set by resolveSlots).
    std::uint32_t frameSize() const noexcept { return frameSize_; }
    void setFrameSize(std::uint32_t n) const noexcept { frameSize_ = n; }
    // Whether the tree under this block, taken as a whole chunk, has had its names resolved to slots.
    bool slotsResolved() const noexcept { return slotsResolved_.load(std::memory_order_acquire); }
    void markSlotsResolved() const noexcept { slotsResolved_.store(true, std::memory_order_release); }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override; // computed once, on first use

private:
    std::vector<StatementPtr> statements_;
    bool declaresLocals_ = false;
    mutable std::uint32_t frameSize_ = 0;
    mutable std::atomic<bool> slotsResolved_{false};
    mutable std::size_t hash_ = 0;
    mutable bool hashed_ = false;
};

class Statement : public Ast {
protected:
    using Ast::Ast;
};

class Expression : public Statement {
protected:
    using Statement::Statement;
};

class Literal : public Expression {
public:
    // The value the literal stands for.
    const Value &value() const noexcept { return value_; }

protected:
    Literal(NodeKind kind, Value v)
        : Expression(kind)
        , value_(std::move(v)) {}
    Value value_;
};

// Parameters and body of a function, shared by FunctionDef and InlineFunction and by function values.
struct FunctionShape {
    QStringList parameters;
    std::vector<NameId> parameterIds;
    BlockPtr body;
    bool isVariadic = false;
    // The call scope's layout (set by resolveSlots): the slot of each parameter, of the extra arguments of
    // a variadic function, and the number of slots (the body's own locals included).
    mutable std::vector<std::uint32_t> parameterSlots;
    mutable std::uint32_t varargsSlot = 0;
    mutable std::uint32_t frameSize = 0;
    // Whether a call can bind its arguments straight into parameter slots of a scope that ends with it: no
    // extra arguments, every parameter in a slot, and no function made by the body (set by resolveSlots).
    mutable bool fixedFrame = false;
};

class Assign final : public Statement {
public:
    Assign(bool isLocal, QStringList targets, ExpressionList values);
    bool isLocal() const noexcept { return isLocal_; }
    const QStringList &targets() const noexcept { return targets_; }
    const std::vector<NameId> &targetIds() const noexcept { return targetIds_; }
    // Where each target is stored: for a local, the slot it declares (none at the top level of a chunk).
    const std::vector<NameSlots> &targetSlots() const noexcept { return targetSlots_; }
    void setTargetSlots(std::vector<NameSlots> resolved) const {
        targetSlots_ = std::move(resolved);
        const NodeKind k = values_.size() == 1 ? values_[0]->kind() : NodeKind::Nil;
        arithmeticUpdate_ = !isLocal_ && targetSlots_.size() == 1 && values_.size() == 1 &&
                            values_[0]->plainOperands() &&
                            (k == NodeKind::Add || k == NodeKind::Subtract || k == NodeKind::Multiply);
    }
    // Whether the statement stores "+", "-" or "*" of two variables or literals into one name that is no
    // local declaration (set with the target slots).
    bool arithmeticUpdate() const noexcept { return arithmeticUpdate_; }
    const ExpressionList &values() const noexcept { return values_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    bool isLocal_;
    QStringList targets_;
    std::vector<NameId> targetIds_;
    mutable std::vector<NameSlots> targetSlots_;
    mutable bool arithmeticUpdate_ = false;
    ExpressionList values_;
};

// One "elseif" part.
struct ElseIf {
    ExpressionPtr condition;
    BlockPtr block;
    bool operator==(const ElseIf &o) const;
};

class If final : public Statement {
public:
    If(ExpressionPtr condition, BlockPtr thenBlock, std::optional<std::vector<ElseIf>> elseIfs,
       BlockPtr elseBlock);
    const ExpressionPtr &condition() const noexcept { return condition_; }
    const BlockPtr &thenBlock() const noexcept { return thenBlock_; }
    const std::optional<std::vector<ElseIf>> &elseIfs() const noexcept { return elseIfs_; }
    const BlockPtr &elseBlock() const noexcept { return elseBlock_; } // null when absent
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    ExpressionPtr condition_;
    BlockPtr thenBlock_;
    std::optional<std::vector<ElseIf>> elseIfs_;
    BlockPtr elseBlock_;
};

class While final : public Statement {
public:
    While(ExpressionPtr condition, BlockPtr body);
    const ExpressionPtr &condition() const noexcept { return condition_; }
    const BlockPtr &body() const noexcept { return body_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    ExpressionPtr condition_;
    BlockPtr body_;
};

class Repeat final : public Statement {
public:
    Repeat(BlockPtr body, ExpressionPtr condition);
    const BlockPtr &body() const noexcept { return body_; }
    const ExpressionPtr &condition() const noexcept { return condition_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    BlockPtr body_;
    ExpressionPtr condition_;
};

class For final : public Statement {
public:
    For(QString variable, ExpressionPtr start, ExpressionPtr limit, ExpressionPtr step, BlockPtr body);
    const QString &variable() const noexcept { return variable_; }
    NameId variableId() const noexcept { return variableId_; }
    // Number of slots of the loop's scope; the variable is slot 0.
    std::uint32_t frameSize() const noexcept { return frameSize_; }
    void setFrameSize(std::uint32_t n) const noexcept { frameSize_ = n; }
    const ExpressionPtr &start() const noexcept { return start_; }
    const ExpressionPtr &limit() const noexcept { return limit_; }
    const ExpressionPtr &step() const noexcept { return step_; } // null when absent
    const BlockPtr &body() const noexcept { return body_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    QString variable_;
    NameId variableId_;
    mutable std::uint32_t frameSize_ = 1;
    ExpressionPtr start_;
    ExpressionPtr limit_;
    ExpressionPtr step_;
    BlockPtr body_;
};

class ForEach final : public Statement {
public:
    ForEach(QStringList names, ExpressionList iterators, BlockPtr body);
    const QStringList &names() const noexcept { return names_; }
    const std::vector<NameId> &nameIds() const noexcept { return nameIds_; }
    // The slot of each name in the loop's scope (a repeated name shares one), and the number of slots.
    const std::vector<std::uint32_t> &nameSlots() const noexcept { return nameSlots_; }
    std::uint32_t frameSize() const noexcept { return frameSize_; }
    void setNameSlots(std::vector<std::uint32_t> resolved, std::uint32_t frameSize) const {
        nameSlots_ = std::move(resolved);
        frameSize_ = frameSize;
    }
    const ExpressionList &iterators() const noexcept { return iterators_; }
    const BlockPtr &body() const noexcept { return body_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    QStringList names_;
    std::vector<NameId> nameIds_;
    mutable std::vector<std::uint32_t> nameSlots_;
    mutable std::uint32_t frameSize_ = 0;
    ExpressionList iterators_;
    BlockPtr body_;
};

class FunctionDef final : public Statement {
public:
    FunctionDef(QString name, QStringList parameters, BlockPtr body, bool isLocal, bool isVariadic);
    const QString &name() const noexcept { return name_; }
    NameId nameId() const noexcept { return nameId_; }
    // For a local function, the slot its name is declared in (none at the top level of a chunk).
    const NameSlots &nameSlots() const noexcept { return nameSlots_; }
    void setNameSlots(const NameSlots &resolved) const noexcept { nameSlots_ = resolved; }
    const QStringList &parameters() const noexcept { return shape_->parameters; }
    const BlockPtr &body() const noexcept { return shape_->body; }
    bool isLocal() const noexcept { return isLocal_; }
    bool isVariadic() const noexcept { return shape_->isVariadic; }
    const std::shared_ptr<const FunctionShape> &shape() const noexcept { return shape_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    QString name_;
    NameId nameId_;
    mutable NameSlots nameSlots_;
    std::shared_ptr<const FunctionShape> shape_;
    bool isLocal_;
};

class Return final : public Statement {
public:
    explicit Return(std::optional<ExpressionList> values);
    const std::optional<ExpressionList> &values() const noexcept {
        return values_;
    } // absent for a bare return
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    std::optional<ExpressionList> values_;
};

class Break final : public Statement {
public:
    Break()
        : Statement(NodeKind::Break) {}
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
};

class SingleLineComment final : public Statement {
public:
    explicit SingleLineComment(QString text)
        : Statement(NodeKind::SingleLineComment)
        , text_(std::move(text)) {}
    const QString &text() const noexcept { return text_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
    QString toString() const override { return QStringLiteral("--") + text_; }

private:
    QString text_;
};

class MultiLineComment final : public Statement {
public:
    explicit MultiLineComment(QString text)
        : Statement(NodeKind::MultiLineComment)
        , text_(std::move(text)) {}
    const QString &text() const noexcept { return text_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
    QString toString() const override { return QStringLiteral("--[[") + text_ + QStringLiteral("]]"); }

private:
    QString text_;
};

// Call of a plain name.
class Call final : public Expression {
public:
    Call(QString name, ExpressionList arguments);
    const QString &name() const noexcept { return name_; }
    NameId nameId() const noexcept { return nameId_; }
    const NameSlots &nameSlots() const noexcept { return nameSlots_; }
    void setNameSlots(const NameSlots &resolved) const noexcept { nameSlots_ = resolved; }
    const ExpressionList &arguments() const noexcept { return arguments_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    QString name_;
    NameId nameId_;
    mutable NameSlots nameSlots_;
    ExpressionList arguments_;
};

// Call of a field of a table, such as string.sub(s, 1, 2).
class CallFieldAccess final : public Expression {
public:
    CallFieldAccess(std::shared_ptr<const FieldAccess> target, ExpressionList arguments);
    const std::shared_ptr<const FieldAccess> &target() const noexcept { return target_; }
    const ExpressionList &arguments() const noexcept { return arguments_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    std::shared_ptr<const FieldAccess> target_;
    ExpressionList arguments_;
};

// Call of any other expression.
class CallExpression final : public Expression {
public:
    CallExpression(ExpressionPtr callee, ExpressionList arguments);
    const ExpressionPtr &callee() const noexcept { return callee_; }
    const ExpressionList &arguments() const noexcept { return arguments_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
    QString toString() const override;

private:
    ExpressionPtr callee_;
    ExpressionList arguments_;
};

class VarRef final : public Expression {
public:
    explicit VarRef(QString name);
    const QString &name() const noexcept { return name_; }
    NameId nameId() const noexcept { return nameId_; }
    const NameSlots &nameSlots() const noexcept { return nameSlots_; }
    void setNameSlots(const NameSlots &resolved) const noexcept { nameSlots_ = resolved; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    QString name_;
    NameId nameId_;
    mutable NameSlots nameSlots_;
};

class VariadicArgs final : public Expression {
public:
    VariadicArgs()
        : Expression(NodeKind::VariadicArgs) {}
    // The one shared instance the parser uses.
    static const std::shared_ptr<const VariadicArgs> &instance();
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override { return 42; }
    QString toString() const override { return QStringLiteral("..."); }
};

class FieldAccess final : public Expression {
public:
    FieldAccess(ExpressionPtr target, QString name);
    const ExpressionPtr &target() const noexcept { return target_; }
    const QString &name() const noexcept { return name_; }
    // The name as a string value, the key the field is read under.
    const Value &key() const noexcept { return key_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    ExpressionPtr target_;
    QString name_;
    Value key_;
};

class Index final : public Expression {
public:
    Index(ExpressionPtr target, ExpressionPtr key);
    const ExpressionPtr &target() const noexcept { return target_; }
    const ExpressionPtr &key() const noexcept { return key_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    ExpressionPtr target_;
    ExpressionPtr key_;
};

// One entry of a table constructor: named (name), keyed (index) or positional (neither).
class Field {
public:
    // Throws ArgumentError when both name and index are given.
    Field(std::optional<QString> comment, ExpressionPtr value, std::optional<QString> name = std::nullopt,
          ExpressionPtr index = nullptr);
    const std::optional<QString> &name() const noexcept { return name_; }
    const ExpressionPtr &index() const noexcept { return index_; } // null when absent
    const ExpressionPtr &value() const noexcept { return value_; }
    const std::optional<QString> &comment() const noexcept { return comment_; }
    bool operator==(const Field &o) const;
    std::size_t hash() const;

private:
    std::optional<QString> name_;
    ExpressionPtr index_;
    ExpressionPtr value_;
    std::optional<QString> comment_;
};

class Table final : public Expression {
public:
    explicit Table(std::vector<Field> fields);
    const std::vector<Field> &fields() const noexcept { return fields_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

private:
    std::vector<Field> fields_;
};

// An anonymous "function(...) ... end". A final "..." in its parameter list makes it variadic.
class InlineFunction final : public Expression {
public:
    InlineFunction(QStringList parameters, BlockPtr body, bool isVariadic = false);
    const QStringList &parameters() const noexcept { return shape_->parameters; }
    const BlockPtr &body() const noexcept { return shape_->body; }
    bool isVariadic() const noexcept { return shape_->isVariadic; }
    const std::shared_ptr<const FunctionShape> &shape() const noexcept { return shape_; }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
    QString toString() const override;

private:
    std::shared_ptr<const FunctionShape> shape_;
};

class LuaString final : public Literal {
public:
    explicit LuaString(const QString &value)
        : Literal(NodeKind::LuaString, Value(value)) {}
    const QString &text() const noexcept { return value_.asString(); }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
};

// A number literal: an integer or a real.
class Number final : public Literal {
public:
    explicit Number(std::int64_t value)
        : Literal(NodeKind::Number, Value(value)) {}
    explicit Number(double value)
        : Literal(NodeKind::Number, Value(value)) {}
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
};

class Bool final : public Literal {
public:
    explicit Bool(bool value)
        : Literal(NodeKind::Bool, Value(value)) {}
    bool flag() const noexcept { return value_.asBoolean(); }
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;
};

class Nil final : public Literal {
public:
    Nil()
        : Literal(NodeKind::Nil, Value()) {}
    // The one shared instance the parser uses.
    static const std::shared_ptr<const Nil> &instance();
    Value accept(Visitor &visitor) const override;
    bool equals(const Ast &other) const override;
    std::size_t hash() const override { return 0; }
};

// "+", "*", "..", "and", "or": two or more operands, left to right.
class OperandsExpression : public Expression {
public:
    const ExpressionList &operands() const noexcept { return operands_; }
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

protected:
    OperandsExpression(NodeKind kind, ExpressionList operands);
    ExpressionList operands_;
};

// "-", "/", "%", "^" and the comparisons.
class BinaryExpression : public Expression {
public:
    const ExpressionPtr &left() const noexcept { return left_; }
    const ExpressionPtr &right() const noexcept { return right_; }
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

protected:
    BinaryExpression(NodeKind kind, ExpressionPtr left, ExpressionPtr right);
    ExpressionPtr left_;
    ExpressionPtr right_;
};

// "not", unary "-", "#".
class UnaryExpression : public Expression {
public:
    const ExpressionPtr &operand() const noexcept { return operand_; }
    bool equals(const Ast &other) const override;
    std::size_t hash() const override;

protected:
    UnaryExpression(NodeKind kind, ExpressionPtr operand);
    ExpressionPtr operand_;
};

#define VYN_LUA_OPERANDS_NODE(Name)                                                                          \
    class Name final : public OperandsExpression {                                                           \
    public:                                                                                                  \
        explicit Name(ExpressionList operands)                                                               \
            : OperandsExpression(NodeKind::Name, std::move(operands)) {}                                     \
        Value accept(Visitor &visitor) const override;                                                       \
    };
#define VYN_LUA_BINARY_NODE(Name)                                                                            \
    class Name final : public BinaryExpression {                                                             \
    public:                                                                                                  \
        Name(ExpressionPtr left, ExpressionPtr right)                                                        \
            : BinaryExpression(NodeKind::Name, std::move(left), std::move(right)) {}                         \
        Value accept(Visitor &visitor) const override;                                                       \
    };
#define VYN_LUA_UNARY_NODE(Name)                                                                             \
    class Name final : public UnaryExpression {                                                              \
    public:                                                                                                  \
        explicit Name(ExpressionPtr operand)                                                                 \
            : UnaryExpression(NodeKind::Name, std::move(operand)) {}                                         \
        Value accept(Visitor &visitor) const override;                                                       \
    };

VYN_LUA_OPERANDS_NODE(Add)
VYN_LUA_OPERANDS_NODE(Multiply)
VYN_LUA_OPERANDS_NODE(Concatenate)
VYN_LUA_OPERANDS_NODE(And)
VYN_LUA_OPERANDS_NODE(Or)
VYN_LUA_BINARY_NODE(Subtract)
VYN_LUA_BINARY_NODE(Divide)
VYN_LUA_BINARY_NODE(Modulo)
VYN_LUA_BINARY_NODE(Exponent)
VYN_LUA_BINARY_NODE(Equals)
VYN_LUA_BINARY_NODE(NotEquals)
VYN_LUA_BINARY_NODE(Less)
VYN_LUA_BINARY_NODE(LessEq)
VYN_LUA_BINARY_NODE(Greater)
VYN_LUA_BINARY_NODE(GreaterEq)
VYN_LUA_UNARY_NODE(Not)
VYN_LUA_UNARY_NODE(Negative)
VYN_LUA_UNARY_NODE(Length)

#undef VYN_LUA_OPERANDS_NODE
#undef VYN_LUA_BINARY_NODE
#undef VYN_LUA_UNARY_NODE

// One operation per visitable node type; each returns the node's value.
class Visitor {
public:
    virtual ~Visitor() = default;
    virtual Value visitBlock(const Block &node) = 0;
    virtual Value visitAssign(const Assign &node) = 0;
    virtual Value visitIf(const If &node) = 0;
    virtual Value visitWhile(const While &node) = 0;
    virtual Value visitRepeat(const Repeat &node) = 0;
    virtual Value visitFor(const For &node) = 0;
    virtual Value visitForEach(const ForEach &node) = 0;
    virtual Value visitFunctionDef(const FunctionDef &node) = 0;
    virtual Value visitReturn(const Return &node) = 0;
    virtual Value visitBreak(const Break &node) = 0;
    virtual Value visitCall(const Call &node) = 0;
    virtual Value visitCallExpression(const CallExpression &node) = 0;
    virtual Value visitCallFieldAccess(const CallFieldAccess &node) = 0;
    virtual Value visitFieldAccess(const FieldAccess &node) = 0;
    virtual Value visitIndex(const Index &node) = 0;
    virtual Value visitVarRef(const VarRef &node) = 0;
    virtual Value visitVariadicArgs(const VariadicArgs &node) = 0;
    virtual Value visitInlineFunction(const InlineFunction &node) = 0;
    virtual Value visitTable(const Table &node) = 0;
    virtual Value visitAdd(const Add &node) = 0;
    virtual Value visitSubtract(const Subtract &node) = 0;
    virtual Value visitMultiply(const Multiply &node) = 0;
    virtual Value visitDivide(const Divide &node) = 0;
    virtual Value visitModulo(const Modulo &node) = 0;
    virtual Value visitExponent(const Exponent &node) = 0;
    virtual Value visitConcatenate(const Concatenate &node) = 0;
    virtual Value visitEquals(const Equals &node) = 0;
    virtual Value visitNotEquals(const NotEquals &node) = 0;
    virtual Value visitLess(const Less &node) = 0;
    virtual Value visitLessEq(const LessEq &node) = 0;
    virtual Value visitGreater(const Greater &node) = 0;
    virtual Value visitGreaterEq(const GreaterEq &node) = 0;
    virtual Value visitAnd(const And &node) = 0;
    virtual Value visitOr(const Or &node) = 0;
    virtual Value visitNot(const Not &node) = 0;
    virtual Value visitNegative(const Negative &node) = 0;
    virtual Value visitLength(const Length &node) = 0;
    // Literals yield their value and comments nil.
    virtual Value visitLiteral(const Literal &node) { return node.value(); }
    virtual Value visitComment(const Statement &) { return Value(); }
};

} // namespace vyn::lua
