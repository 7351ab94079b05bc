/*
 * Gives each object of the double its IDispatch plumbing. Construction and destruction keep a
 * process-wide count of live objects, and GetIDsOfNames turns a method name into its position,
 * counted from 1. Invoke checks the id, the kind of call and the arguments before it hands the
 * call to the subclass's Call. Inside a call, failures travel as C++ exceptions: Arguments throws
 * ArgumentFault, and a method throws Refusal. Invoke turns each into the HRESULT, EXCEPINFO or
 * error info that a late-binding caller reads.
 */
#include "double_dispatch.h"

#include <atomic>
#include <cwchar>
#include <new>

namespace kvr::comdouble {

namespace {

// Raised by each DispatchObject's constructor and lowered by its destructor. It is atomic so that
// objects made and deleted on different threads keep the count exact.
std::atomic<long> liveObjects{0};

// A call the arguments already fail, before the method runs.
struct ArgumentFault {
    HRESULT code;
    UINT position;  // in DISPPARAMS order, last argument first
};

BSTR AllocateText(std::wstring_view text) {
    // An allocation failure becomes a Refusal, so Invoke reports it like any refused call.
    BSTR value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!value) throw Refusal{E_OUTOFMEMORY, "Out of memory."};
    return value;
}

// The text goes to the thread's error info, and the code is returned as it is, when the refusal
// asks for that or the caller gave no EXCEPINFO. Otherwise both go into EXCEPINFO and Invoke
// returns DISP_E_EXCEPTION.
HRESULT Report(const Refusal& refusal, EXCEPINFO* exception) {
    if (refusal.throughErrorInfo || !exception) {
        SetErrorText(refusal.text);
        return refusal.code;
    }
    *exception = {};
    exception->scode = refusal.code;
    exception->bstrSource = SysAllocString(L"QBFC13.QBSessionManager");
    const std::wstring text = ToWide(refusal.text);
    // An empty text leaves bstrDescription null, so the caller sees only the code.
    if (!text.empty()) exception->bstrDescription = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return DISP_E_EXCEPTION;
}

}  // namespace

long LiveObjectCount() { return liveObjects.load(); }

void SetErrorText(const std::string& text) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    std::wstring wide = ToWide(text);
    create->SetDescription(wide.data());
    create->SetSource(const_cast<LPOLESTR>(L"QBFC13.QBSessionManager"));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        // SetErrorInfo keeps its own reference, so both local references are released.
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

void Arguments::ExpectCount(UINT count) const {
    if (params_.cArgs != count) throw ArgumentFault{DISP_E_BADPARAMCOUNT, 0};
}

void Arguments::Convert(UINT index, VARTYPE type, VARIANT& out) const {
    // DISPPARAMS holds the arguments last first. With two arguments, index 0 (the first declared)
    // is at position 1 and index 1 is at position 0. Callers check the count first, so index stays
    // below cArgs.
    const UINT position = params_.cArgs - 1 - index;
    VariantInit(&out);
    if (FAILED(VariantChangeType(&out, &params_.rgvarg[position], 0, type)))
        throw ArgumentFault{DISP_E_TYPEMISMATCH, position};
}

std::wstring Arguments::Text(UINT index) const {
    VARIANT value;
    Convert(index, VT_BSTR, value);
    // A null BSTR stands for an empty string; SysStringLen gives 0 for it.
    std::wstring text(value.bstrVal ? value.bstrVal : L"", SysStringLen(value.bstrVal));
    VariantClear(&value);
    return text;
}

int Arguments::Integer(UINT index) const {
    VARIANT value;
    Convert(index, VT_I4, value);
    return value.lVal;
}

DispatchObject::DispatchObject(std::vector<const wchar_t*> methods, std::vector<const wchar_t*> properties)
    : methods_(std::move(methods)), properties_(std::move(properties)) {
    ++liveObjects;
}

bool DispatchObject::IsProperty(DISPID id) const {
    // The method's name is found at id - 1 and compared with each property name, ignoring case.
    // Invoke checks that id is in range before it calls this.
    for (const wchar_t* property : properties_)
        if (_wcsicmp(property, methods_[static_cast<std::size_t>(id - 1)]) == 0) return true;
    return false;
}

DispatchObject::~DispatchObject() { --liveObjects; }

HRESULT DispatchObject::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG DispatchObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG DispatchObject::Release() {
    const LONG left = InterlockedDecrement(&references_);
    // references_ starts at 1 for the creator, so the object is deleted on the Release that
    // matches its creation and every AddRef.
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
}

HRESULT DispatchObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;  // no type library: callers bind by name
    return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT DispatchObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids) return E_POINTER;
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        // Only names[0] is looked up, ignoring case, so "beginsession" gets 2. A call that also
        // names parameters still gets ids[0] but returns DISP_E_UNKNOWNNAME.
        ids[i] = DISPID_UNKNOWN;
        // Only the method's own name; none of its parameters has a name here.
        for (std::size_t m = 0; i == 0 && m < methods_.size(); ++m)
            if (_wcsicmp(names[0], methods_[m]) == 0) ids[0] = static_cast<DISPID>(m + 1);
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT DispatchObject::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                               EXCEPINFO* exception, UINT* badArgument) {
    if (!IsEqualIID(iid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (id < 1 || static_cast<std::size_t>(id) > methods_.size()) return DISP_E_MEMBERNOTFOUND;
    // Properties answer only DISPATCH_PROPERTYGET, and the other members only DISPATCH_METHOD. A
    // caller that passes both flags reaches either kind.
    if (!(flags & (IsProperty(id) ? DISPATCH_PROPERTYGET : DISPATCH_METHOD))) return DISP_E_MEMBERNOTFOUND;
    if (!params) return E_INVALIDARG;
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;
    if (result) VariantInit(result);
    try {
        Call(id, Arguments(*params), result);
        return S_OK;
    } catch (const ArgumentFault& fault) {
        // puArgErr is set only for a type mismatch; a wrong count carries no position.
        if (badArgument && fault.code == DISP_E_TYPEMISMATCH) *badArgument = fault.position;
        return fault.code;
    } catch (const Refusal& refusal) {
        // A method may have filled the result before it refused; clearing frees the result.
        if (result) VariantClear(result);
        return Report(refusal, exception);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

void SetText(VARIANT* result, std::wstring_view text) {
    if (!result) return;
    result->bstrVal = AllocateText(text);
    // vt is set after the allocation, so a failed allocation leaves the result VT_EMPTY.
    result->vt = VT_BSTR;
}

}  // namespace kvr::comdouble
