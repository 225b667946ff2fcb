/*
 * Gives the Lua syntax tree its structural equality, hashing, construction bookkeeping and visitor
 * dispatch. Each node constructor registers its child nodes through adoptChild and interns
 * identifier names into NameIds kept in the same order as the names. Each equals method first
 * checks the other node's kind, only then casts it with as<>, and compares fields and children
 * recursively. Each hash method folds child hashes with combine, starting from a kind-specific
 * seed. Block caches its hash and uses it to reject unequal blocks early. FunctionDef and
 * InlineFunction keep parameters and body in a FunctionShape that makeShape builds.
 */
#include "lua/lua_ast.h"

#include "lua/lua_errors.h"

#include <QHash>

namespace vyn::lua {

namespace {

// Mixes x into the running hash h, in the style of the widely used hash_combine. The result
// depends on argument order, so swapping two children changes a node's hash. Every composite hash
// in this file is built by chaining this function.
std::size_t combine(std::size_t h, std::size_t x) {
    return h ^ (x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

// Every name, comment text and label in this file is hashed through here, so equal strings always
// give equal hashes.
std::size_t textHash(const QString &s) {
    return qHash(s);
}

// Compares element by element through the nodes' own comparison, stopping at the first difference.
// Two empty lists are equal. Elements are dereferenced, so neither list may hold null pointers.
bool sameExpressions(const ExpressionList &a, const ExpressionList &b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (*a[i] != *b[i]) {
            return false;
        }
    }
    return true;
}

// The seed 17 is also the hash of an empty list. Element order matters, so an argument list (a, b)
// and (b, a) usually hash differently.
std::size_t expressionsHash(const ExpressionList &list) {
    std::size_t h = 17;
    for (const auto &e : list) {
        h = combine(h, e->hash());
    }
    return h;
}

// The seed 19 differs from the expression-list seed 17, so an empty name list and an empty
// expression list hash differently.
std::size_t namesHash(const QStringList &names) {
    std::size_t h = 19;
    for (const auto &n : names) {
        h = combine(h, textHash(n));
    }
    return h;
}

// Comparison for optional children such as a For step or an else block: two nulls are equal, and
// exactly one null is unequal.
bool sameNode(const AstPtr &a, const AstPtr &b) {
    if (!a || !b) {
        return !a && !b;
    }
    return *a == *b;
}

// A missing optional child contributes 0 to its parent's hash.
std::size_t nodeHash(const Ast *a) {
    return a ? a->hash() : 0;
}

// The ids come out in the order of the names, so ids[i] always belongs to names[i].
std::vector<NameId> internAll(const QStringList &names) {
    std::vector<NameId> ids;
    ids.reserve(static_cast<std::size_t>(names.size()));
    for (const auto &n : names) {
        ids.push_back(Names::intern(n));
    }
    return ids;
}

// The parameter ids are interned before parameters is moved into the shape. Reversing these two
// lines would intern an empty list.
std::shared_ptr<const FunctionShape> makeShape(QStringList parameters, BlockPtr body, bool isVariadic) {
    auto shape = std::make_shared<FunctionShape>();
    shape->parameterIds = internAll(parameters);
    shape->parameters = std::move(parameters);
    shape->body = std::move(body);
    shape->isVariadic = isVariadic;
    return shape;
}

// Unchecked downcast. Every caller compares kinds first, because a mismatched kind would be
// undefined behaviour.
template <class T> const T &as(const Ast &a) {
    return static_cast<const T &>(a);
}

} // namespace

// Relies on NodeKind's order: every kind from Call onward is an expression except the two comment
// kinds that sit among them. A new kind placed after Call counts as an expression unless it is
// excluded here.
bool Ast::isExpression() const noexcept {
    return kind_ >= NodeKind::Call && kind_ != NodeKind::SingleLineComment &&
           kind_ != NodeKind::MultiLineComment;
}

// The table is indexed by the enum's integer value, so its entries must stay in exactly NodeKind's
// order and count. For example, Call is entry 10, so nodeName(NodeKind::Call) yields "Call". A
// kind added without an entry here would read past the array.
QString nodeName(NodeKind kind) {
    static const char *const names[] = {
        "Block",
        "Assign",
        "If",
        "While",
        "Repeat",
        "For",
        "ForEach",
        "FunctionDef",
        "Return",
        "Break",
        "Call",
        "CallFieldAccess",
        "CallExpression",
        "SingleLineComment",
        "MultiLineComment",
        "VarRef",
        "VariadicArgs",
        "FieldAccess",
        "Index",
        "Table",
        "InlineFunction",
        "LuaString",
        "Number",
        "Bool",
        "Nil",
        "Add",
        "Multiply",
        "Concatenate",
        "And",
        "Or",
        "Subtract",
        "Divide",
        "Modulo",
        "Exponent",
        "Equals",
        "NotEquals",
        "Less",
        "LessEq",
        "Greater",
        "GreaterEq",
        "Not",
        "Negative",
        "Length",
    };
    return QString::fromLatin1(names[static_cast<int>(kind)]);
}

// Default text for nodes that do not override it. A While node, for example, gives "Instance of
// 'While'".
QString Ast::toString() const {
    return QStringLiteral("Instance of '") + nodeName(kind_) + QStringLiteral("'");
}

// ---- Block

Block::Block(std::vector<StatementPtr> statements)
    : Ast(NodeKind::Block)
    , statements_(std::move(statements)) {
    // declaresLocals_ is set when any direct statement is a local assignment or a local function
    // definition. Nested blocks inside if or loop statements are not looked into.
    for (const auto &s : statements_) {
        adoptChild(s.get());
        if (s->kind() == NodeKind::Assign && as<Assign>(*s).isLocal()) {
            declaresLocals_ = true;
        } else if (s->kind() == NodeKind::FunctionDef && as<FunctionDef>(*s).isLocal()) {
            declaresLocals_ = true;
        }
    }
}

// Carries over the cached hash and its flag, so a copy need not rehash its statements.
Block::Block(const Block &other)
    : Ast(other)
    , statements_(other.statements_)
    , declaresLocals_(other.declaresLocals_)
    , frameSize_(other.frameSize_)
    , slotsResolved_(other.slotsResolved())
    , hash_(other.hash_)
    , hashed_(other.hashed_) {}

// The cached hashes only ever reject, and only when both blocks have already computed them. Equal
// hashes still lead to the full statement-by-statement comparison.
bool Block::equals(const Ast &other) const {
    if (other.kind() != NodeKind::Block) {
        return false;
    }
    const auto &o = as<Block>(other);
    if (statements_.size() != o.statements_.size()) {
        return false;
    }
    if (hashed_ && o.hashed_ && hash_ != o.hash_) {
        return false;
    }
    for (std::size_t i = 0; i < statements_.size(); ++i) {
        if (*statements_[i] != *o.statements_[i]) {
            return false;
        }
    }
    return true;
}

// Computed lazily on first use and cached, with seed 23. The cache is only correct because a
// block's statements are never changed after construction.
std::size_t Block::hash() const {
    if (!hashed_) {
        std::size_t h = 23;
        for (const auto &s : statements_) {
            h = combine(h, s->hash());
        }
        hash_ = h;
        hashed_ = true;
    }
    return hash_;
}

// ---- Statements

Assign::Assign(bool isLocal, QStringList targets, ExpressionList values)
    : Statement(NodeKind::Assign)
    , isLocal_(isLocal)
    , targets_(std::move(targets))
    , values_(std::move(values)) {
    // Targets are plain names rather than nodes, so they are interned but not adopted. Only the
    // value expressions become children.
    targetIds_ = internAll(targets_);
    for (const auto &v : values_) {
        adoptChild(v.get());
    }
}

// Two assignments are equal only when local flag, target names in order, and value expressions in
// order all match.
bool Assign::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<Assign>(other);
    return isLocal_ == o.isLocal_ && targets_.size() == o.targets_.size() &&
           values_.size() == o.values_.size() && targets_ == o.targets_ &&
           sameExpressions(values_, o.values_);
}

// Mixes in the local flag, so "local x = 1" and "x = 1" usually hash differently.
std::size_t Assign::hash() const {
    return combine(combine(std::hash<bool>()(isLocal_), namesHash(targets_)), expressionsHash(values_));
}

// Both conditions and blocks are dereferenced, so an ElseIf must always have both.
bool ElseIf::operator==(const ElseIf &o) const {
    return *condition == *o.condition && *block == *o.block;
}

If::If(ExpressionPtr condition, BlockPtr thenBlock, std::optional<std::vector<ElseIf>> elseIfs,
       BlockPtr elseBlock)
    : Statement(NodeKind::If)
    , condition_(std::move(condition))
    , thenBlock_(std::move(thenBlock))
    , elseIfs_(std::move(elseIfs))
    , elseBlock_(std::move(elseBlock)) {
    adoptChild(condition_.get());
    adoptChild(thenBlock_.get());
    adoptChild(elseBlock_.get());
    // elseIfs_ is optional, and only a present list has children to adopt.
    if (elseIfs_) {
        for (const auto &e : *elseIfs_) {
            adoptChild(e.condition.get());
            adoptChild(e.block.get());
        }
    }
}

bool If::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<If>(other);
    // elseIfs_ is compared as an optional, so an absent list and a present empty list are unequal.
    // The else block may be null and goes through sameNode.
    return *condition_ == *o.condition_ && *thenBlock_ == *o.thenBlock_ && elseIfs_ == o.elseIfs_ &&
           sameNode(elseBlock_, o.elseBlock_);
}

// Each else-if contributes its condition and block as a pair, in source order.
std::size_t If::hash() const {
    std::size_t h = combine(condition_->hash(), thenBlock_->hash());
    if (elseIfs_) {
        for (const auto &e : *elseIfs_) {
            h = combine(h, combine(e.condition->hash(), e.block->hash()));
        }
    }
    // A missing else block adds 0 through nodeHash.
    return combine(h, nodeHash(elseBlock_.get()));
}

While::While(ExpressionPtr condition, BlockPtr body)
    : Statement(NodeKind::While)
    , condition_(std::move(condition))
    , body_(std::move(body)) {
    adoptChild(condition_.get());
    adoptChild(body_.get());
}

bool While::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<While>(other);
    return *condition_ == *o.condition_ && *body_ == *o.body_;
}

// Seed 31 keeps a While apart from a Repeat with the same condition and body, which uses seed 37
// and mixes the parts in the other order.
std::size_t While::hash() const {
    return combine(combine(31, condition_->hash()), body_->hash());
}

// The body is adopted after the condition, the reverse of the source order of repeat ... until.
Repeat::Repeat(BlockPtr body, ExpressionPtr condition)
    : Statement(NodeKind::Repeat)
    , body_(std::move(body))
    , condition_(std::move(condition)) {
    adoptChild(condition_.get());
    adoptChild(body_.get());
}

bool Repeat::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<Repeat>(other);
    return *body_ == *o.body_ && *condition_ == *o.condition_;
}

std::size_t Repeat::hash() const {
    return combine(combine(37, body_->hash()), condition_->hash());
}

// The step expression may be null, meaning no explicit step. The start, limit and body are always
// dereferenced.
For::For(QString variable, ExpressionPtr start, ExpressionPtr limit, ExpressionPtr step, BlockPtr body)
    : Statement(NodeKind::For)
    , variable_(std::move(variable))
    , variableId_(Names::intern(variable_))
    , start_(std::move(start))
    , limit_(std::move(limit))
    , step_(std::move(step))
    , body_(std::move(body)) {
    adoptChild(start_.get());
    adoptChild(limit_.get());
    adoptChild(step_.get());
    adoptChild(body_.get());
}

bool For::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<For>(other);
    // Only the step is optional, so it alone goes through sameNode.
    return variable_ == o.variable_ && *start_ == *o.start_ && *limit_ == *o.limit_ &&
           sameNode(step_, o.step_) && *body_ == *o.body_;
}

std::size_t For::hash() const {
    std::size_t h = combine(textHash(variable_), start_->hash());
    h = combine(h, limit_->hash());
    h = combine(h, nodeHash(step_.get()));
    return combine(h, body_->hash());
}

ForEach::ForEach(QStringList names, ExpressionList iterators, BlockPtr body)
    : Statement(NodeKind::ForEach)
    , names_(std::move(names))
    , iterators_(std::move(iterators))
    , body_(std::move(body)) {
    // Loop names are strings, so they are interned but not adopted. The iterator expressions and
    // the body become children.
    nameIds_ = internAll(names_);
    for (const auto &e : iterators_) {
        adoptChild(e.get());
    }
    adoptChild(body_.get());
}

bool ForEach::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<ForEach>(other);
    return names_ == o.names_ && sameExpressions(iterators_, o.iterators_) && *body_ == *o.body_;
}

std::size_t ForEach::hash() const {
    return combine(combine(namesHash(names_), expressionsHash(iterators_)), body_->hash());
}

// The body is owned by the shared FunctionShape, and the node adopts it from there.
FunctionDef::FunctionDef(QString name, QStringList parameters, BlockPtr body, bool isLocal, bool isVariadic)
    : Statement(NodeKind::FunctionDef)
    , name_(std::move(name))
    , nameId_(Names::intern(name_))
    , shape_(makeShape(std::move(parameters), std::move(body), isVariadic))
    , isLocal_(isLocal) {
    adoptChild(shape_->body.get());
    markMakesFunctions();
}

bool FunctionDef::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<FunctionDef>(other);
    // Equality covers name, parameters, body, local flag and variadic flag.
    return name_ == o.name_ && parameters() == o.parameters() && *body() == *o.body() &&
           isLocal_ == o.isLocal_ && isVariadic() == o.isVariadic();
}

std::size_t FunctionDef::hash() const {
    std::size_t h = combine(textHash(name_), namesHash(parameters()));
    h = combine(h, body()->hash());
    return combine(combine(h, std::hash<bool>()(isLocal_)), std::hash<bool>()(isVariadic()));
}

// values_ is absent for a bare return. Any listed values become children.
Return::Return(std::optional<ExpressionList> values)
    : Statement(NodeKind::Return)
    , values_(std::move(values)) {
    if (values_) {
        for (const auto &v : *values_) {
            adoptChild(v.get());
        }
    }
}

// A bare return and a return with an empty list are unequal, yet both hash to 17 because absent
// values are hashed as an empty list.
bool Return::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<Return>(other);
    if (values_.has_value() != o.values_.has_value()) {
        return false;
    }
    return !values_ || sameExpressions(*values_, *o.values_);
}

std::size_t Return::hash() const {
    return values_ ? expressionsHash(*values_) : expressionsHash({});
}

// All Break nodes are equal and share one constant hash, derived from the text "Break".
bool Break::equals(const Ast &other) const {
    return other.kind() == kind();
}

std::size_t Break::hash() const {
    return textHash(QStringLiteral("Break"));
}

// Comments compare by text. Seeds 41 and 43 keep single-line and multi-line comments with the same
// text apart in hashing.
bool SingleLineComment::equals(const Ast &other) const {
    return other.kind() == kind() && as<SingleLineComment>(other).text_ == text_;
}

std::size_t SingleLineComment::hash() const {
    return combine(41, textHash(text_));
}

bool MultiLineComment::equals(const Ast &other) const {
    return other.kind() == kind() && as<MultiLineComment>(other).text_ == text_;
}

std::size_t MultiLineComment::hash() const {
    return combine(43, textHash(text_));
}

// ---- Calls

Call::Call(QString name, ExpressionList arguments)
    : Expression(NodeKind::Call)
    , name_(std::move(name))
    , nameId_(Names::intern(name_))
    , arguments_(std::move(arguments)) {
    for (const auto &a : arguments_) {
        adoptChild(a.get());
    }
}

// A call by name is equal only with the same name and the same arguments in order.
bool Call::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<Call>(other);
    return name_ == o.name_ && sameExpressions(arguments_, o.arguments_);
}

std::size_t Call::hash() const {
    return combine(textHash(name_), expressionsHash(arguments_));
}

// The callee is always a FieldAccess, such as obj.method, and it is adopted together with the
// arguments.
CallFieldAccess::CallFieldAccess(std::shared_ptr<const FieldAccess> target, ExpressionList arguments)
    : Expression(NodeKind::CallFieldAccess)
    , target_(std::move(target))
    , arguments_(std::move(arguments)) {
    adoptChild(target_.get());
    for (const auto &a : arguments_) {
        adoptChild(a.get());
    }
}

bool CallFieldAccess::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<CallFieldAccess>(other);
    return *target_ == *o.target_ && sameExpressions(arguments_, o.arguments_);
}

std::size_t CallFieldAccess::hash() const {
    return combine(target_->hash(), expressionsHash(arguments_));
}

// Any expression can be the callee, for example the result of another call.
CallExpression::CallExpression(ExpressionPtr callee, ExpressionList arguments)
    : Expression(NodeKind::CallExpression)
    , callee_(std::move(callee))
    , arguments_(std::move(arguments)) {
    adoptChild(callee_.get());
    for (const auto &a : arguments_) {
        adoptChild(a.get());
    }
}

bool CallExpression::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<CallExpression>(other);
    return *callee_ == *o.callee_ && sameExpressions(arguments_, o.arguments_);
}

std::size_t CallExpression::hash() const {
    return combine(callee_->hash(), expressionsHash(arguments_));
}

// Renders the callee's text followed by the arguments' texts in parentheses, separated by ", ".
// With arguments A and B this gives "<callee>(A, B)".
QString CallExpression::toString() const {
    QStringList args;
    for (const auto &a : arguments_) {
        args << a->toString();
    }
    return callee_->toString() + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// ---- Expressions

VarRef::VarRef(QString name)
    : Expression(NodeKind::VarRef)
    , name_(std::move(name))
    , nameId_(Names::intern(name_)) {}

// Variable references compare and hash by name alone.
bool VarRef::equals(const Ast &other) const {
    return other.kind() == kind() && as<VarRef>(other).name_ == name_;
}

std::size_t VarRef::hash() const {
    return textHash(name_);
}

// One shared instance per process, built on first use, so every `...` can point at the same node.
// Its equals checks only the kind.
const std::shared_ptr<const VariadicArgs> &VariadicArgs::instance() {
    static const auto one = std::make_shared<const VariadicArgs>();
    return one;
}

bool VariadicArgs::equals(const Ast &other) const {
    return other.kind() == kind();
}

FieldAccess::FieldAccess(ExpressionPtr target, QString name)
    : Expression(NodeKind::FieldAccess)
    , target_(std::move(target))
    , name_(std::move(name))
    , key_(name_) {
    adoptChild(target_.get());
}

// Compares the field name before the target, the cheaper test first.
bool FieldAccess::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<FieldAccess>(other);
    return name_ == o.name_ && *target_ == *o.target_;
}

std::size_t FieldAccess::hash() const {
    return combine(target_->hash(), textHash(name_));
}

Index::Index(ExpressionPtr target, ExpressionPtr key)
    : Expression(NodeKind::Index)
    , target_(std::move(target))
    , key_(std::move(key)) {
    adoptChild(target_.get());
    adoptChild(key_.get());
}

bool Index::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<Index>(other);
    return *target_ == *o.target_ && *key_ == *o.key_;
}

std::size_t Index::hash() const {
    return combine(combine(47, target_->hash()), key_->hash());
}

// name and index are mutually exclusive, and setting both throws ArgumentError. Both may be
// absent. The value is always dereferenced later, so it must be set.
Field::Field(std::optional<QString> comment, ExpressionPtr value, std::optional<QString> name,
             ExpressionPtr index)
    : name_(std::move(name))
    , index_(std::move(index))
    , value_(std::move(value))
    , comment_(std::move(comment)) {
    if (name_ && index_) {
        throw ArgumentError(QStringLiteral("Only one of `name` or `index` must be set."));
    }
}

// The index is optional and compared with sameNode. The comments are optionals, so absent and
// present comments differ.
bool Field::operator==(const Field &o) const {
    return name_ == o.name_ && sameNode(index_, o.index_) && *value_ == *o.value_ && comment_ == o.comment_;
}

std::size_t Field::hash() const {
    std::size_t h = name_ ? textHash(*name_) : 53;
    h = combine(h, nodeHash(index_.get()));
    h = combine(h, value_->hash());
    return combine(h, comment_ ? textHash(*comment_) : 59);
}

Table::Table(std::vector<Field> fields)
    : Expression(NodeKind::Table)
    , fields_(std::move(fields)) {
    // A field without an index passes a null pointer to adoptChild.
    for (const auto &f : fields_) {
        adoptChild(f.index().get());
        adoptChild(f.value().get());
    }
}

bool Table::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<Table>(other);
    // Fields are compared in order, so the same entries in a different order make unequal tables.
    return fields_ == o.fields_ && comment() == o.comment();
}

// Seed 61 starts the fold over the fields, and 67 stands for a table without a comment.
std::size_t Table::hash() const {
    std::size_t h = 61;
    for (const auto &f : fields_) {
        h = combine(h, f.hash());
    }
    return combine(h, comment() ? textHash(*comment()) : 67);
}

InlineFunction::InlineFunction(QStringList parameters, BlockPtr body, bool isVariadic)
    : Expression(NodeKind::InlineFunction)
    , shape_(makeShape(std::move(parameters), std::move(body), isVariadic)) {
    adoptChild(shape_->body.get());
    markMakesFunctions();
}

// Only parameters and body are compared and hashed. The variadic flag takes part in neither.
bool InlineFunction::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<InlineFunction>(other);
    return parameters() == o.parameters() && *body() == *o.body();
}

std::size_t InlineFunction::hash() const {
    return combine(namesHash(parameters()), body()->hash());
}

// Shows the signature only, for example "function(a, b) ... end", never the body.
QString InlineFunction::toString() const {
    return QStringLiteral("function(") + parameters().join(QStringLiteral(", ")) +
           QStringLiteral(") ... end");
}

// Equality uses text(), while the hash goes through valueHash on the stored value.
bool LuaString::equals(const Ast &other) const {
    return other.kind() == kind() && as<LuaString>(other).text() == text();
}

std::size_t LuaString::hash() const {
    return valueHash(value_);
}

bool Number::equals(const Ast &other) const {
    return other.kind() == kind() && as<Number>(other).value() == value();
}

std::size_t Number::hash() const {
    return valueHash(value_);
}

bool Bool::equals(const Ast &other) const {
    return other.kind() == kind() && as<Bool>(other).flag() == flag();
}

std::size_t Bool::hash() const {
    return std::hash<bool>()(flag());
}

// A single shared Nil node, created on first use, like VariadicArgs.
const std::shared_ptr<const Nil> &Nil::instance() {
    static const auto one = std::make_shared<const Nil>();
    return one;
}

bool Nil::equals(const Ast &other) const {
    return other.kind() == kind();
}

namespace {

// Only leaf kinds count as plain: variables, numbers, strings, booleans and nil. A null operand
// never does.
bool isPlainOperand(const Ast *e) {
    if (!e) {
        return false;
    }
    switch (e->kind()) {
    case NodeKind::VarRef:
    case NodeKind::Number:
    case NodeKind::LuaString:
    case NodeKind::Bool:
    case NodeKind::Nil:
        return true;
    default:
        return false;
    }
}

} // namespace

// Stores the operand pointers only when both operands are plain. Otherwise plainLeft_ and
// plainRight_ keep whatever they held, so they mean something only while plainOperands_ is true.
// The pointers do not own anything and stay valid because the node holds its operands.
void Ast::notePlainOperands(const Ast *a, const Ast *b) noexcept {
    plainOperands_ = isPlainOperand(a) && isPlainOperand(b);
    if (plainOperands_) {
        plainLeft_ = a;
        plainRight_ = b;
    }
}

OperandsExpression::OperandsExpression(NodeKind kind, ExpressionList operands)
    : Expression(kind)
    , operands_(std::move(operands)) {
    for (const auto &o : operands_) {
        adoptChild(o.get());
    }
    // Only a two-operand list gets the plain-operand note. Lists of any other length leave it
    // unset.
    if (operands_.size() == 2) {
        notePlainOperands(operands_[0].get(), operands_[1].get());
    }
}

bool OperandsExpression::equals(const Ast &other) const {
    return other.kind() == kind() && sameExpressions(operands_, as<OperandsExpression>(other).operands_);
}

// The kind's integer value seeds the hash, so Add(a, b) and Multiply(a, b) usually hash
// differently.
std::size_t OperandsExpression::hash() const {
    return combine(static_cast<std::size_t>(kind()), expressionsHash(operands_));
}

BinaryExpression::BinaryExpression(NodeKind kind, ExpressionPtr left, ExpressionPtr right)
    : Expression(kind)
    , left_(std::move(left))
    , right_(std::move(right)) {
    adoptChild(left_.get());
    adoptChild(right_.get());
    notePlainOperands(left_.get(), right_.get());
}

bool BinaryExpression::equals(const Ast &other) const {
    if (other.kind() != kind()) {
        return false;
    }
    const auto &o = as<BinaryExpression>(other);
    return *left_ == *o.left_ && *right_ == *o.right_;
}

std::size_t BinaryExpression::hash() const {
    // As with operand lists, the kind is the seed, and left and right are mixed in order.
    return combine(combine(static_cast<std::size_t>(kind()), left_->hash()), right_->hash());
}

UnaryExpression::UnaryExpression(NodeKind kind, ExpressionPtr operand)
    : Expression(kind)
    , operand_(std::move(operand)) {
    adoptChild(operand_.get());
}

bool UnaryExpression::equals(const Ast &other) const {
    return other.kind() == kind() && *operand_ == *as<UnaryExpression>(other).operand_;
}

std::size_t UnaryExpression::hash() const {
    // The kind is added to the operand's hash instead of combined with it. With an operand hash of
    // 100, Negative gives 101, Length 102 and any other unary kind 103. Collisions this allows are
    // settled by equals.
    const std::size_t bump = kind() == NodeKind::Negative ? 1 : kind() == NodeKind::Length ? 2 : 3;
    return operand_->hash() + bump;
}

// ---- Double dispatch

Value Block::accept(Visitor &v) const {
    // Double dispatch: each node calls the Visitor method for its own type.
    return v.visitBlock(*this);
}
Value Assign::accept(Visitor &v) const {
    return v.visitAssign(*this);
}
Value If::accept(Visitor &v) const {
    return v.visitIf(*this);
}
Value While::accept(Visitor &v) const {
    return v.visitWhile(*this);
}
Value Repeat::accept(Visitor &v) const {
    return v.visitRepeat(*this);
}
Value For::accept(Visitor &v) const {
    return v.visitFor(*this);
}
Value ForEach::accept(Visitor &v) const {
    return v.visitForEach(*this);
}
Value FunctionDef::accept(Visitor &v) const {
    return v.visitFunctionDef(*this);
}
Value Return::accept(Visitor &v) const {
    return v.visitReturn(*this);
}
Value Break::accept(Visitor &v) const {
    return v.visitBreak(*this);
}
Value SingleLineComment::accept(Visitor &v) const {
    // Both comment kinds share visitComment, so a visitor tells them apart by kind().
    return v.visitComment(*this);
}
Value MultiLineComment::accept(Visitor &v) const {
    return v.visitComment(*this);
}
Value Call::accept(Visitor &v) const {
    return v.visitCall(*this);
}
Value CallFieldAccess::accept(Visitor &v) const {
    return v.visitCallFieldAccess(*this);
}
Value CallExpression::accept(Visitor &v) const {
    return v.visitCallExpression(*this);
}
Value VarRef::accept(Visitor &v) const {
    return v.visitVarRef(*this);
}
Value VariadicArgs::accept(Visitor &v) const {
    return v.visitVariadicArgs(*this);
}
Value FieldAccess::accept(Visitor &v) const {
    return v.visitFieldAccess(*this);
}
Value Index::accept(Visitor &v) const {
    return v.visitIndex(*this);
}
Value Table::accept(Visitor &v) const {
    return v.visitTable(*this);
}
Value InlineFunction::accept(Visitor &v) const {
    return v.visitInlineFunction(*this);
}
Value LuaString::accept(Visitor &v) const {
    // All four literal kinds go to visitLiteral, so a visitor tells them apart by kind().
    return v.visitLiteral(*this);
}
Value Number::accept(Visitor &v) const {
    return v.visitLiteral(*this);
}
Value Bool::accept(Visitor &v) const {
    return v.visitLiteral(*this);
}
Value Nil::accept(Visitor &v) const {
    return v.visitLiteral(*this);
}
Value Add::accept(Visitor &v) const {
    return v.visitAdd(*this);
}
Value Multiply::accept(Visitor &v) const {
    return v.visitMultiply(*this);
}
Value Concatenate::accept(Visitor &v) const {
    return v.visitConcatenate(*this);
}
Value And::accept(Visitor &v) const {
    return v.visitAnd(*this);
}
Value Or::accept(Visitor &v) const {
    return v.visitOr(*this);
}
Value Subtract::accept(Visitor &v) const {
    return v.visitSubtract(*this);
}
Value Divide::accept(Visitor &v) const {
    return v.visitDivide(*this);
}
Value Modulo::accept(Visitor &v) const {
    return v.visitModulo(*this);
}
Value Exponent::accept(Visitor &v) const {
    return v.visitExponent(*this);
}
Value Equals::accept(Visitor &v) const {
    return v.visitEquals(*this);
}
Value NotEquals::accept(Visitor &v) const {
    return v.visitNotEquals(*this);
}
Value Less::accept(Visitor &v) const {
    return v.visitLess(*this);
}
Value LessEq::accept(Visitor &v) const {
    return v.visitLessEq(*this);
}
Value Greater::accept(Visitor &v) const {
    return v.visitGreater(*this);
}
Value GreaterEq::accept(Visitor &v) const {
    return v.visitGreaterEq(*this);
}
Value Not::accept(Visitor &v) const {
    return v.visitNot(*this);
}
Value Negative::accept(Visitor &v) const {
    return v.visitNegative(*this);
}
Value Length::accept(Visitor &v) const {
    return v.visitLength(*this);
}

} // namespace vyn::lua
