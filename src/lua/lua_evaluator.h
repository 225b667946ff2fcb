#pragma once

// Internals of the evaluator shared with the built-in library: scopes, script function values and the
// arithmetic and comparison rules.

#include "lua/lua_ast.h"
#include "lua/lua_value.h"

#include <memory>

namespace vyn::lua {

// One scope of variables. The root scope is indexed by name number; the others hold a short list.
class Scope final : public GcObject {
public:
    struct Binding {
        NameId id = -1;
        Value value;
    };

    explicit Scope(Ref<Scope> parent, bool callScope = false);
    static Ref<Scope> makeRoot();

    // The binding of a name in this scope only, or null.
    Value *find(NameId id);
    // Binds a name here, replacing a binding of that name.
    void bind(NameId id, Value value);
    bool isRoot() const noexcept { return root_; }
    bool isCallScope() const noexcept { return callScope_; }
    Scope *parent() const noexcept { return parent_.get(); }

    void traverse(const std::function<void(const Object *)> &visit) const override;
    void clearReferences() override;

private:
    Scope()
        : root_(true) {}
    Ref<Scope> parent_;
    bool root_ = false;
    bool callScope_ = false;
    static constexpr int kInline = 4;
    int count_ = 0;
    Binding inline_[kInline];
    std::vector<Binding> more_;
    std::vector<Value> rootValues_;
    std::vector<bool> rootBound_;
};

// A script function: parameters and body, and the scope it was made in (kept alive).
class LuaFunction final : public GcObject {
public:
    LuaFunction(std::shared_ptr<const FunctionShape> shape, Ref<Scope> scope)
        : shape(std::move(shape))
        , scope(std::move(scope)) {}
    std::shared_ptr<const FunctionShape> shape;
    Ref<Scope> scope;
    void traverse(const std::function<void(const Object *)> &visit) const override;
    void clearReferences() override { scope = Ref<Scope>(); }
};

// The operators on numbers, shared by the evaluator and the math table. Both operands must be numbers.
Value luaModulo(const Value &a, const Value &b);
Value luaPower(const Value &a, const Value &b);
// Total order on numbers: -0.0 before 0.0 and 0, NaN after everything and equal to itself.
int compareNumbers(const Value &a, const Value &b);
// The integer of a real, or ArithmeticError when it has none (infinite, NaN or beyond 64 bits).
std::int64_t realToInteger(double d);

} // namespace vyn::lua
