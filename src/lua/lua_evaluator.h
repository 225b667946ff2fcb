#pragma once

// Internals of the evaluator shared with the built-in library: scopes, script function values and the
// arithmetic and comparison rules.

#include "lua/lua_ast.h"
#include "lua/lua_value.h"

#include <memory>

// For the few small steps of the evaluator's hottest paths, which the compiler would otherwise leave out of
// line in its largest functions. Unoptimised builds keep them apart: inlined there they only add up to
// larger frames on every level of a deep recursion.
#if defined(_MSC_VER)
#define VYN_LUA_INLINE __forceinline
#elif defined(__OPTIMIZE__)
#define VYN_LUA_INLINE inline __attribute__((always_inline))
#else
#define VYN_LUA_INLINE inline
#endif

namespace vyn::lua {

// One scope of variables. The root scope is indexed by name number; the others have a fixed number of
// slots, laid out by resolveSlots for the place of the tree they stand for, each empty until its name is
// bound. Scopes other than the root start untracked by the cycle collector: only a function made in one
// can close a cycle through it, and making a function tracks the scopes it keeps.
class Scope final : public GcObject {
public:
    struct Binding {
        NameId id = -1; // -1 while the slot is empty
        Value value;
    };

    Scope(Ref<Scope> parent, bool callScope, std::uint32_t slotCount)
        : GcObject(Untracked{})
        , parent_(std::move(parent))
        , callScope_(callScope)
        , count_(static_cast<int>(slotCount))
        , slots_(count_) {
        chainRoot_ = parent_->isRoot() ? parent_.get() : parent_->chainRoot_;
        if (slotCount > static_cast<std::uint32_t>(kInline)) {
            more_ = std::make_unique<std::vector<Binding>>(slotCount - kInline);
        }
    }
    // Scopes come and go with every call and block; they are recycled through a per-thread free list.
    static void *operator new(std::size_t size);
    static void operator delete(void *p) noexcept;
    static Ref<Scope> makeRoot();

    // The binding of a name in this scope only, or null.
    Value *find(NameId id) {
        if (root_) {
            const auto at = static_cast<std::size_t>(id);
            return at < root_->bound.size() && root_->bound[at] ? &root_->values[at] : nullptr;
        }
        const int n = count_ < kInline ? count_ : kInline;
        for (int i = 0; i < n; ++i) {
            if (inline_[i].id == id) {
                return &inline_[i].value;
            }
        }
        return count_ > kInline ? findMore(id) : nullptr;
    }
    // The value of a slot, or null while it is empty.
    VYN_LUA_INLINE Value *slot(std::uint32_t i) {
        Binding &b = binding(i);
        return b.id >= 0 ? &b.value : nullptr;
    }
    // Binds a name in its slot, replacing what the slot held.
    void bindSlot(std::uint32_t i, NameId id, Value value) {
        Binding &b = binding(i);
        b.id = id;
        b.value = std::move(value);
    }
    // Binds a name here, replacing a binding of that name (in the root scope, or past the slots).
    void bind(NameId id, Value value);
    // Empties every slot, so that the scope can stand for the same place of the tree once more; false, and
    // nothing emptied, when names were bound past the slots.
    bool emptySlots();
    bool isRoot() const noexcept { return root_ != nullptr; }
    bool isCallScope() const noexcept { return callScope_; }
    VYN_LUA_INLINE Scope *parent() const noexcept { return parent_.get(); }
    // The root scope at the end of the parent chain.
    Scope *chainRoot() noexcept { return chainRoot_; }

    void traverse(const std::function<void(const Object *)> &visit) const override;
    void clearReferences() override;

private:
    // The root scope's bindings, indexed by name number.
    struct RootStore {
        std::vector<Value> values;
        std::vector<std::uint8_t> bound;
    };
    Scope();
    VYN_LUA_INLINE Binding &binding(std::uint32_t i) {
        return i < static_cast<std::uint32_t>(kInline) ? inline_[i] : (*more_)[i - kInline];
    }
    Value *findMore(NameId id);
    Ref<Scope> parent_;
    Scope *chainRoot_ = nullptr;
    std::unique_ptr<RootStore> root_;
    bool callScope_ = false;
    static constexpr int kInline = 4;
    int count_ = 0;
    int slots_ = 0;
    Binding inline_[kInline];
    std::unique_ptr<std::vector<Binding>> more_;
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
