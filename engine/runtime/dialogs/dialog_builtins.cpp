// The Dlg built-ins, which read and change the user dialog that is up.
#include "engine/core/errors.h"
#include "engine/core/system_helpers.h"
#include "engine/core/thread_info.h"
#include "engine/core/unit/code_unit.h"
#include "engine/runtime/calls/builtin.h"
#include "engine/runtime/dialogs/dyn_dlg_info.h"

namespace kvb {
namespace {

using DialogField = const KV_FieldUserRecElem;

constexpr int kWholeDialog = -1;

template <void (*Body)(BuiltinCall&, KV_DynDlgInfo&)>
void OnDialog(BuiltinCall& call)
{
    KV_Info* guard = GetThreadInfo().FindInfoOfCodeUnit(call.code);
    if (!guard) return RaiseError(Error::NoDialogDisplayed);
    KV_DynDlgInfo* dialog = guard->AsUserDialog();
    if (!dialog || !dialog->GetWindow()) return RaiseError(Error::DialogInaccessible);
    Body(call, *dialog);
}

bool NamesItem(KV_Value& item) { return item.GetContentVarType() == VT_BSTR; }

bool MeansWholeDialog(BuiltinCall& call) { return !NamesItem(call[0]) && call.Int16(0) == kWholeDialog; }

/// The field that the first argument names or numbers; null after raising.
DialogField* FieldArgument(BuiltinCall& call, const KV_DynDlgInfo& dialog)
{
    if (NamesItem(call[0])) {
        const OwnedWString name = call.Text(0);
        for (DialogField* field : dialog.Fields())
            if (EqualsNoCase(field->GetItemName(dialog.GetWindow()), name)) return field;
        return Failure<DialogField*>(Error::ExpectingFieldIdentifier);
    }
    const size_t index = call.Int16(0);
    if (call.code.StopRequested()) return nullptr;
    return index < dialog.Fields().size() ? dialog.Fields()[index] : Failure<DialogField*>(Error::DialogItemOutOfRange);
}

template <void (*Body)(BuiltinCall&, DialogField&, HWND)>
void WithField(BuiltinCall& call, KV_DynDlgInfo& dialog)
{
    if (DialogField* field = FieldArgument(call, dialog)) Body(call, *field, dialog.GetWindow());
}

template <void (*Body)(BuiltinCall&, DialogField&, HWND)>
constexpr GeneralBuiltin kOnField = OnDialog<WithField<Body>>;

/// As statements, most of the built-ins need their second argument.
bool HasNewSetting(BuiltinCall& call) { return call.Optional(1) || Failure(Error::InvalidArgument); }

void DlgCount(BuiltinCall& call, KV_DynDlgInfo& dialog) { call.result->SetInt16(dialog.Fields().size()); }
void DlgEnd(BuiltinCall& call, KV_DynDlgInfo& dialog) { dialog.RequestEnd(call.Int16(0)); }
void DlgControlId(BuiltinCall& call, DialogField& field, HWND) { call.result->SetInt16(field.GetControlId()); }
void DlgName(BuiltinCall& call, DialogField& field, HWND window) { call.result->SetText(field.GetItemName(window)); }
void DlgType(BuiltinCall& call, DialogField& field, HWND) { call.result->SetText(GetTokenText(field.GetItemToken())); }
void DlgSetPicture(BuiltinCall& call, DialogField& field, HWND window)
{
    field.SetPicture(window, call.Text(1), call.Int16(2));
}

void DlgNumber(BuiltinCall& call, KV_DynDlgInfo& dialog)
{
    if (DialogField* field = FieldArgument(call, dialog)) call.result->SetInt16(dialog.IndexOf(field));
}

void DlgFocus(BuiltinCall& call, KV_DynDlgInfo& dialog)
{
    if (call.valueUsed) {
        DialogField* focused = dialog.FocusedField();
        call.result->SetText(focused ? focused->GetItemName(dialog.GetWindow()) : OwnedWString());
    } else if (!call.Optional(0)) {
        RaiseError(Error::InvalidArgument);
    } else if (DialogField* field = FieldArgument(call, dialog)) {
        dialog.MoveFocusTo(*field);
    }
}

void EnableField(BuiltinCall& call, DialogField& field, HWND window)
{
    if (call.valueUsed)
        call.result->SetBool(field.IsEnabled(window));
    else
        field.Enable(window, call.Flag(1, !field.IsEnabled(window)));
}

void DlgEnable(BuiltinCall& call, KV_DynDlgInfo& dialog)
{
    if (!MeansWholeDialog(call))
        WithField<EnableField>(call, dialog);
    else if (call.valueUsed)
        call.result->SetBool(dialog.IsDialogEnabled());
    else if (HasNewSetting(call))
        dialog.EnableDialog(call.Flag(1));
}

void DlgVisible(BuiltinCall& call, DialogField& field, HWND window)
{
    if (call.valueUsed)
        call.result->SetBool(field.IsVisible(window));
    else
        field.Show(window, call.Flag(1, !field.IsVisible(window)));
}

void TextOfField(BuiltinCall& call, DialogField& field, HWND window)
{
    if (call.valueUsed)
        call.result->SetText(field.GetControlText(window));
    else if (HasNewSetting(call))
        field.SetControlText(window, call.Text(1));
}

void DlgText(BuiltinCall& call, KV_DynDlgInfo& dialog)
{
    const HWND frame = DialogFrameOf(dialog.GetWindow());
    if (!MeansWholeDialog(call))
        WithField<TextOfField>(call, dialog);
    else if (call.valueUsed)
        call.result->SetText(GetWindowTextString(frame));
    else if (HasNewSetting(call))
        SetWindowTextW(frame, call.Text(1).c_str());
}

void DlgValue(BuiltinCall& call, DialogField& field, HWND window)
{
    if (call.valueUsed)
        call.result->AssignFromVariant(field.GetControlValue(call.code, window));
    else if (HasNewSetting(call))
        field.SetControlValue(call.code, window, call[1].GetVariant());
}

void DlgListBoxArray(BuiltinCall& call, DialogField& field, HWND window)
{
    if (call.valueUsed || HasNewSetting(call))
        call.result->SetInt16(field.SetListArray(call.code, window, call.Optional(1)));
}

} // namespace

BuiltinFamily DialogBuiltins()
{
    static constexpr BuiltinDescriptor kFamily[] = {
        Builtin(Token::DlgControlId, "?", KV_INT16, kOnField<DlgControlId>),
        Builtin(Token::DlgCount, "", KV_INT16, OnDialog<DlgCount>),
        Builtin(Token::DlgEnable, "?[~", KV_BOOL, OnDialog<DlgEnable>),
        Builtin(Token::DlgEnd, "%", kNoResult, OnDialog<DlgEnd>),
        Builtin(Token::DlgFocus, "[?", KV_STR, OnDialog<DlgFocus>),
        Builtin(Token::DlgListBoxArray, "?[s", KV_INT16, kOnField<DlgListBoxArray>),
        Builtin(Token::DlgName, "%", KV_STR, kOnField<DlgName>),
        Builtin(Token::DlgNumber, "$", KV_INT16, OnDialog<DlgNumber>),
        Builtin(Token::DlgSetPicture, "?$%", kNoResult, kOnField<DlgSetPicture>),
        Builtin(Token::DlgText, "?[$", KV_STR, OnDialog<DlgText>),
        Builtin(Token::DlgType, "?", KV_STR, kOnField<DlgType>),
        Builtin(Token::DlgValue, "?[?", KV_VARIANT, kOnField<DlgValue>),
        Builtin(Token::DlgVisible, "?[~", KV_BOOL, kOnField<DlgVisible>),
    };
    return kFamily;
}

} // namespace kvb
