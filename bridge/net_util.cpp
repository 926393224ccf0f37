// The services that one code unit gets, and its objects for types.
#include "bridge/arrays.h"
#include "bridge/com_classes.h"
#include "bridge/counter.h"

#include <algorithm>

namespace kvb::standin {

namespace {

// Serves a code unit through COM: it resolves type names, invokes and validates members, converts
// and resizes boxed values, and creates exceptions and delegates. A NetUtil owns a BridgeState and
// shares it with the NetType objects and delegates it hands out, so a cookie set through a NetType
// can be read back through CookieFromVT. Values arrive in boxes, are worked on as Value, and leave
// in boxes again. Nearly every method runs its body in Reply or Guard, which turn exceptions into
// failure codes.
constexpr LONG kUnknownName = -1;
constexpr LONG kAmbiguousName = -2;

constexpr short kCastConverting = 0;
constexpr short kCastTry = 2;

/// The arguments are boxes; each is replaced by what the member left in it.
_Box* InvokeWithBoxes(_Box* self, TypeMask type, BSTR name, short kind, SAFEARRAY* arguments, SAFEARRAY* names)
{
    // Named arguments can't be matched to parameters, so the call is refused before anything is
    // invoked.
    if (ElementCount(names) != 0) Throw(Error::AutomationNoSuchNamedParameter);
    // Views the array's data directly, without a copy, so `arguments` must stay valid throughout
    // the call. A null array makes an empty span.
    const std::span boxes(arguments ? static_cast<_Box**>(arguments->pvData) : nullptr, ElementCount(arguments));
    std::vector<Value> values(boxes.size());
    std::ranges::transform(boxes, values.begin(), Unbox);
    Value result = InvokeMember(Unbox(self), type, BstrView(name), static_cast<uint16_t>(kind), values);
    // Reached only when the member succeeded. After an exception, the caller's boxes keep their
    // old values.
    for (size_t i = 0; i < boxes.size(); ++i) ReplaceBox(&boxes[i], std::move(values[i]));
    return NewBox(std::move(result));
}

// Answers the bits of a type mask. Named arguments give 0 here, where InvokeWithBoxes would throw.
LONG ValidateUse(TypeMask type, BSTR name, short kind, SAFEARRAY* argumentTypes, SAFEARRAY* names)
{
    // No member has named parameters.
    return ElementCount(names) != 0 ? 0
                                    : ValidateMember(type, BstrView(name), kind, ElementCount(argumentTypes)).Bits();
}

/// An assembly's display name without its version and the rest.
std::wstring_view SimpleName(BSTR displayName)
{
    return BstrView(displayName).substr(0, BstrView(displayName).find(L','));
}

// Stands for one resolved type. It shares the state of the NetUtil that made it, which keeps the
// state alive even after that object is gone.
class NetType final : public DualObject<_NetType> {
public:
    // The type is kept by reference, so it must outlive this object; NetTypeResolve passes an
    // entry of the type table.
    NetType(std::shared_ptr<BridgeState> state, const Type& type) : state_(std::move(state)), type_(type) {}

    STDMETHODIMP get_Name(BSTR* out) override
    {
        return Reply(out, [&] { return NewBstr(type_.fullName); });
    }
    STDMETHODIMP get_VT(LONG* out) override
    {
        return Reply(out, [&] { return type_.mask.Bits(); });
    }
    STDMETHODIMP Createable(VARIANT_BOOL* out) override
    {
        return Reply(out, [&] { return ToVariantBool(type_.FindMember(L"")); });
    }
    STDMETHODIMP Keywords(BSTR* out) override
    {
        return Reply(out, [&] { return NewBstr(std::wstring(type_.Name()) + L' '); });
    }

    STDMETHODIMP Connect(LONG cookie) override
    {
        // Cookies are stored by the address of the type, not by this object. Two NetType objects
        // for one type therefore share a cookie, and the later Connect replaces the earlier value.
        // Guard is needed because the insertion may run out of memory.
        return Guard(nullptr, [&] { state_->cookies[&type_] = cookie; });
    }
    STDMETHODIMP Disconnect() override
    {
        // Removes the type's cookie whichever NetType object set it. Nothing happens if there is
        // none.
        state_->cookies.erase(&type_);
        return S_OK;
    }

    STDMETHODIMP InvokeMember(_Box* self, BSTR name, short kind, SAFEARRAY* arguments, SAFEARRAY* names,
                              _Box** exception, _Box** out) override
    {
        // Without an instance, only the type can be meant.
        if (!self) kind |= kInvokeThroughType;
        // Reply clears `out` first. On failure the exception goes to `exception`, and the member's
        // result stays null.
        return Reply(
            out, [&] { return InvokeWithBoxes(self, type_.mask, name, kind, arguments, names); }, exception);
    }
    STDMETHODIMP Validate(BSTR name, short kind, SAFEARRAY* argumentTypes, SAFEARRAY* names, LONG* out) override
    {
        return Reply(out, [&] { return ValidateUse(type_.mask, name, kind, argumentTypes, names); });
    }

private:
    std::shared_ptr<BridgeState> state_;
    const Type& type_;
};

// The entry point of the services. Apart from the shared state it holds nothing, so its methods
// depend on each other only through the callback and the cookies.
class NetUtil final : public DualObject<_NetUtil> {
public:
    // Type objects and delegates may keep the state alive longer than this object. Releasing the
    // callback here stops them from holding on to the host's object as well.
    ~NetUtil() override { state_->callback.Reset(); }

    // Starting and ending.

    STDMETHODIMP get_Version(BSTR* out) override
    {
        return Reply(out, [] { return NewBstr(kVersion); });
    }
    STDMETHODIMP CompatibilityCheck(BSTR, VARIANT_BOOL* out) override
    {
        return Reply(out, [] { return VARIANT_TRUE; });
    }
    STDMETHODIMP AttachCallback(ComCallback* callback) override
    {
        // Replaces a callback attached earlier; the delegates see the new one, as they share the
        // state.
        state_->callback = ComPtr(callback);
        return S_OK;
    }
    /// Objects are counted, so there is never any garbage.
    STDMETHODIMP Cleanup() override { return S_OK; }

    // Boxes.

    STDMETHODIMP CreateBox(_Box** out) override
    {
        return Reply(out, [] { return NewBox({}); });
    }
    STDMETHODIMP BoxIsAVT(_Box* box, LONG type, VARIANT_BOOL* out) override
    {
        return Reply(out, [&] { return ToVariantBool(IsOfType(Unbox(box), TypeMask(type))); });
    }
    STDMETHODIMP BoxFormat(_Box* box, BSTR style, BSTR* out) override
    {
        return Reply(out, [&] { return NewBstr(FormatValue(Unbox(box), BstrView(style))); });
    }

    // One kind converts the value. The others need it to be of the type already and differ on a
    // mismatch: kCastTry answers a null box, any other kind throws. Nothing is never a mismatch
    // error there and yields a null box if it isn't of the type.
    STDMETHODIMP BoxCast(_Box* box, short kind, LONG type, _Box** out) override
    {
        // The return type is spelled out because the branches return both a box pointer and
        // nullptr, from which the compiler can't deduce one type.
        return Reply(out, [&]() -> _Box* {
            const Value value = Unbox(box);
            if (kind == kCastConverting) return NewBox(ConvertToType(value, TypeMask(type)));
            if (IsOfType(value, TypeMask(type))) return NewBox(value);
            if (kind != kCastTry && !value.IsNothing()) Throw(Error::TypeMismatch);
            return nullptr;
        });
    }

    STDMETHODIMP RedimArray(_Box** variable, LONG elementType, SAFEARRAY* lastToFirst, _Box** exception) override
    {
        if (!variable) return E_POINTER;
        return Guard(exception, [&] {
            std::vector<int32_t> lengths = ReadInt32Array(lastToFirst);
            // Lengths arrive with the last dimension first: 3, 2 stands for an array of 2 by 3.
            std::ranges::reverse(lengths);
            if (lengths.empty()) Throw(Error::WrongIndexCount);
            // An array already in the variable passes on its element type, and `elementType`
            // counts just when there is none. Its contents are copied over below.
            const auto old = Unbox(*variable).As<Array>();
            const auto array =
                std::make_shared<Array>(old ? old->ElementType() : TypeMask(elementType), std::move(lengths));
            if (old) array->CopyFrom(*old);
            // Comes last, so a failure while creating or copying leaves the variable with its old
            // array.
            ReplaceBox(variable, array);
        });
    }

    // Unlike NetType::InvokeMember, this takes the type from the caller and leaves `kind` as it
    // is, even without an instance.
    STDMETHODIMP BoxInvokeMember(_Box* self, LONG type, BSTR name, short kind, SAFEARRAY* arguments, SAFEARRAY* names,
                                 _Box** exception, _Box** out) override
    {
        return Reply(
            out, [&] { return InvokeWithBoxes(self, TypeMask(type), name, kind, arguments, names); }, exception);
    }

    // Exceptions.

    STDMETHODIMP CreateCOMException(LONG number, BSTR source, BSTR message, BSTR helpFile, LONG helpContext,
                                    _Box** out) override
    {
        return Reply(out, [&] {
            // An empty message is replaced by the engine's text for the number. Source and help
            // details aren't known to ExceptionForError, so they are added afterwards.
            const auto exception = ExceptionForError(number, BstrView(message));
            exception->source = BstrView(source);
            exception->helpFile = BstrView(helpFile);
            exception->helpContext = helpContext;
            return NewBox(exception);
        });
    }
    STDMETHODIMP RaiseError(_Box* exception) override { return exception ? exception->ThrowException() : E_POINTER; }

    // Types.

    STDMETHODIMP CreateNetContext(_NetContext* parent, _NetContext** out) override
    {
        // Detach passes the reference on to the caller, who has to release it.
        return Reply(out, [&] { return CreateNameContext(parent).Detach(); });
    }

    // Gives two answers: the type object in `type` and its mask in `out`. An unknown name gives -1
    // and an ambiguous one -2, both with S_OK and a null `type`.
    STDMETHODIMP NetTypeResolve(_NetContext* context, BSTR name, _NetType** type, LONG* out) override
    {
        if (!type) return E_POINTER;
        *type = nullptr;
        return Reply(out, [&]() -> LONG {
            const Resolution found = ResolveTypeName(context, BstrView(name));
            if (!found.type) return found.ambiguous ? kAmbiguousName : kUnknownName;
            *type = MakeCom<NetType>(state_, *found.type).Detach();
            return found.type->mask.Bits();
        });
    }

    STDMETHODIMP CookieFromVT(LONG type, LONG* out) override
    {
        return Reply(out, [&] {
            // A mask that matches no type looks up a null key. Connect stores only addresses of
            // existing types, so that isn't found and gives 0, like a type without a cookie.
            const auto found = state_->cookies.find(FindType(TypeMask(type)));
            return found == state_->cookies.end() ? 0 : found->second;
        });
    }
    STDMETHODIMP NetTypeFromVT(LONG type, _Box** out) override
    {
        return Reply(out, [&] { return NewBox(std::make_shared<TypeObject>(TypeOf(TypeMask(type)))); });
    }
    STDMETHODIMP NetTypeName(LONG type, BSTR* out) override
    {
        return Reply(out, [&] { return NewBstr(TypeOf(TypeMask(type)).fullName); });
    }
    STDMETHODIMP NetTypeIsAVT(_NetType* type, LONG ancestor, VARIANT_BOOL* out) override
    {
        LONG mask = 0;
        // Asks through the interface instead of casting to NetType, so any implementation of
        // _NetType will do.
        if (!type || FAILED(type->get_VT(&mask))) return E_INVALIDARG;
        return Reply(out, [&] { return ToVariantBool(TypeOf(TypeMask(mask)).DerivesFrom(TypeMask(ancestor))); });
    }
    STDMETHODIMP Validate(LONG type, BSTR name, short kind, SAFEARRAY* argumentTypes, SAFEARRAY* names,
                          LONG* out) override
    {
        return Reply(out, [&] { return ValidateUse(TypeMask(type), name, kind, argumentTypes, names); });
    }

    // Delegates. There is one delegate type, so the box that is kept for a procedure is its delegate.

    STDMETHODIMP ManageNetDelegates(_Box** kept, LONG, LONG procedure, _Box** out) override
    {
        // `kept` must point to a box variable, and `procedure` carries an IDispatch pointer in a
        // LONG, which presupposes 32-bit pointers.
        if (!kept || !procedure) return E_POINTER;
        return Reply(out, [&] {
            // The delegate is made on the first call and reused later. Once `kept` holds one, the
            // procedure passed in no longer has an effect.
            if (!Unbox(*kept).As<Delegate>())
                ReplaceBox(kept, std::make_shared<Delegate>(state_, reinterpret_cast<IDispatch*>(procedure)));
            // The caller gets a box of its own around the same delegate.
            return NewBox(Unbox(*kept));
        });
    }
    STDMETHODIMP ManageNetDelegates2(_Box** kept, _Box*, BSTR, LONG procedure, _Box** out) override
    {
        // The type argument is ignored by ManageNetDelegates; it is filled in for the sake of the
        // signature.
        return ManageNetDelegates(kept, kChangedHandler.Bits(), procedure, out);
    }
    STDMETHODIMP ReleaseNetDelegates(_Box* kept) override
    {
        return Guard(nullptr, [&] {
            // A box that holds something other than a delegate is left alone, and the call still
            // succeeds.
            if (const auto delegate = Unbox(kept).As<Delegate>()) delegate->Release();
        });
    }
    STDMETHODIMP AddRemoveHandler(_Box* source, BSTR event, _Box* handler, VARIANT_BOOL add) override
    {
        return Guard(nullptr, [&] { AddOrRemoveHandler(Unbox(source), BstrView(event), Unbox(handler), add); });
    }

    // Assemblies: there is one, and none can be read from a file.

    STDMETHODIMP GAC(BSTR prefix, BSTR* out) override
    {
        // Cuts the assembly's name to the length of the prefix and compares. A prefix longer than
        // the name meets the whole name and so can't match.
        const bool matches = SameName(BstrView(prefix), kAssemblyName.substr(0, SysStringLen(prefix)));
        return Reply(out, [&] { return NewBstr(matches ? std::wstring(kAssemblyName) + L"\r\n" : L""); });
    }
    STDMETHODIMP LoadAssembly(BSTR name, IDispatch** out) override
    {
        // An unknown name isn't a failure: the caller gets S_OK and a null assembly, and has to
        // test for that.
        return Reply(out,
                     [&] { return SameName(SimpleName(name), kAssemblyName) ? CreateAssembly().Detach() : nullptr; });
    }
    STDMETHODIMP LoadAssemblyFile(BSTR, IDispatch** out) override
    {
        return Reply(out, [] { return nullptr; });
    }
    STDMETHODIMP GetAssemblyName(BSTR, BSTR* out) override
    {
        return Reply(out, [] { return nullptr; });
    }
    STDMETHODIMP ReferenceMatch(BSTR first, BSTR second, VARIANT_BOOL* out) override
    {
        // Compares the names up to the first comma, so different versions of one assembly match.
        return Reply(out, [&] { return ToVariantBool(SameName(SimpleName(first), SimpleName(second))); });
    }
    STDMETHODIMP ReferenceBetter(BSTR, BSTR, VARIANT_BOOL* out) override
    {
        return Reply(out, [] { return VARIANT_FALSE; });
    }

private:
    // Created together with the object, so the methods can use it without a test for null.
    std::shared_ptr<BridgeState> state_ = std::make_shared<BridgeState>();
};

} // namespace

ComPtr<_NetUtil> CreateNetUtil() { return MakeCom<NetUtil>(); }

} // namespace kvb::standin
