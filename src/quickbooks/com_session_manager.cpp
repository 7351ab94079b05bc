// QuickBooks' COM entry points through IDispatch; see com_session_manager.h.
// Every HRESULT is checked, every BSTR freed, every interface released, on
// every path.
#include "quickbooks/com_session_manager.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <vector>

#include "quickbooks/qb_error.h"
#include "support/codepage.h"

namespace kvr {

namespace {

// The request processor's connection type for QuickBooks Desktop on this
// computer.
constexpr int kLocalQuickBooks = 1;

// Owns one BSTR made from UTF-8 text. The explicit length keeps embedded NUL characters.
// Allocation failure throws instead of passing a null BSTR on.
class Bstr {
public:
    explicit Bstr(const std::string& utf8) {
        const std::u16string wide = Utf8ToUtf16(utf8);
        value_ = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(wide.data()), static_cast<UINT>(wide.size()));
        if (!value_) throw EQBSessionError(E_OUTOFMEMORY, "Out of memory.");
    }
    ~Bstr() { SysFreeString(value_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR Get() const { return value_; }

private:
    BSTR value_;
};

// A null BSTR reads as empty text. The length comes from SysStringLen, not from the first NUL.
std::string FromBstr(BSTR value) {
    if (!value) return {};
    return Utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(value), SysStringLen(value)));
}

// Holds a VARIANT and clears it, whatever it holds.
class Variant {
public:
    // VariantInit sets VT_EMPTY, so VariantClear in the destructor is correct even when no call
    // filled the variant.
    Variant() { VariantInit(&value_); }
    ~Variant() { VariantClear(&value_); }
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
    VARIANT* Get() { return &value_; }

private:
    VARIANT value_;
};

std::string HexCode(HRESULT hr) {
    char text[16];
    // For example, E_UNEXPECTED prints as 0x8000FFFF.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(hr));
    return text;
}

std::string Narrow(const wchar_t* text) {
    std::string name;
    // Keeps the low byte of each character. The texts given to it here are method names and
    // ProgIDs.
    for (const wchar_t* p = text; *p; ++p) name += static_cast<char>(*p);
    return name;
}

// Uses the first text available: the server's own description, then the QuickBooks text known for
// the code, then a generic text naming the method and the HRESULT.
[[noreturn]] void Fail(HRESULT hr, std::string description, const wchar_t* method) {
    if (description.empty()) description = Utf8ToAnsi(std::string(QBErrorText(static_cast<QBResult>(hr))));
    if (description.empty()) {
        description = "The QuickBooks session manager call " + Narrow(method) + " failed (HRESULT " + HexCode(hr) +
                      ").";
    }
    throw EQBSessionError(static_cast<QBResult>(hr), description);
}

std::string ErrorInfoText() {
    IErrorInfo* info = nullptr;
    // GetErrorInfo answers S_FALSE when the thread has no error information. That case gives an
    // empty text, which lets Fail fall back.
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR description = nullptr;
    std::string text;
    if (SUCCEEDED(info->GetDescription(&description))) text = Utf8ToAnsi(FromBstr(description));
    SysFreeString(description);
    info->Release();
    return text;
}

// Calls a method by name with arguments in their declared order; the
// result, if any, lands in result. A member that returns a value may be a
// property in the server's type information, which then refuses a plain
// method call: such calls are made as either.
void Invoke(IDispatch* target, const wchar_t* method, std::vector<VARIANT> args, VARIANT* result) {
    DISPID id = 0;
    LPOLESTR name = const_cast<LPOLESTR>(method);
    HRESULT hr = target->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) Fail(hr, {}, method);

    // These copies are shallow. The arguments own nothing, since their BSTRs belong to Bstr
    // objects, so none are cleared.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());  // IDispatch takes them last first
    DISPPARAMS params = {};
    params.rgvarg = reversed.empty() ? nullptr : reversed.data();
    params.cArgs = static_cast<UINT>(reversed.size());
    EXCEPINFO exception = {};
    UINT badArgument = 0;
    // The property-get flag is added only when a result is wanted; a call with no result is always
    // a plain method call.
    const WORD flags = result ? DISPATCH_METHOD | DISPATCH_PROPERTYGET : DISPATCH_METHOD;
    hr = target->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &exception, &badArgument);
    if (hr == DISP_E_EXCEPTION) {
        if (exception.pfnDeferredFillIn) exception.pfnDeferredFillIn(&exception);
        const std::string description = Utf8ToAnsi(FromBstr(exception.bstrDescription));
        // scode comes first. Failing that, wCode is made into a FACILITY_ITF failure (wCode 5
        // gives 0x80040005). Failing both, the code is DISP_E_EXCEPTION itself.
        const HRESULT code = exception.scode ? exception.scode : (exception.wCode ? MAKE_HRESULT(1, FACILITY_ITF, exception.wCode) : hr);
        // The three BSTRs are freed before Fail throws, because nothing frees them afterwards.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        Fail(code, description, method);
    }
    if (FAILED(hr)) Fail(hr, ErrorInfoText(), method);
}

// The VARIANT only borrows the BSTR. The Bstr must outlive the Invoke, which is why callers
// declare Bstr locals before building arguments.
VARIANT BstrArgument(const Bstr& text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text.Get();  // still owned by text
    return v;
}

VARIANT IntArgument(int value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

std::string StringResult(Variant& result, const wchar_t* method) {
    // Converts in place, freeing what the variant held; for example, a VT_I4 result becomes its
    // digits. A value that cannot become text fails as E_UNEXPECTED.
    if (FAILED(VariantChangeType(result.Get(), result.Get(), 0, VT_BSTR))) Fail(E_UNEXPECTED, {}, method);
    return FromBstr(result.Get()->bstrVal);
}

// An object result: servers hand it as IDispatch or as IUnknown, which is
// then asked for IDispatch. The caller owns the reference returned.
IDispatch* DispatchResult(Variant& result, const wchar_t* method) {
    VARIANT* value = result.Get();
    IDispatch* object = nullptr;
    // The object is returned only if the pointer is non-null. An empty or non-object result fails
    // with E_UNEXPECTED.
    if (value->vt == VT_DISPATCH && value->pdispVal) {
        object = value->pdispVal;
        object->AddRef();  // the Variant releases its own reference
    } else if (value->vt == VT_UNKNOWN && value->punkVal) {
        // QueryInterface hands back its own reference, which the caller then owns.
        const HRESULT hr = value->punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object));
        if (FAILED(hr) || !object) Fail(FAILED(hr) ? hr : E_NOINTERFACE, {}, method);
    } else {
        Fail(E_UNEXPECTED, {}, method);
    }
    return object;
}

// Owns one reference to a QBFC response set and releases it on destruction. Each ToXMLString asks
// the server again.
class ComResponseSet final : public IQBResponseSet {
public:
    explicit ComResponseSet(IDispatch* set) : set_(set) {}
    ~ComResponseSet() override { set_->Release(); }
    ComResponseSet(const ComResponseSet&) = delete;
    ComResponseSet& operator=(const ComResponseSet&) = delete;

    std::string ToXMLString() override {
        Variant result;
        Invoke(set_, L"ToXMLString", {}, result.Get());
        return StringResult(result, L"ToXMLString");
    }

private:
    IDispatch* set_;
};

// An entry point COM could not give: not registered for this bitness, or
// some other failure with its text.
struct CreationFailure {
    HRESULT hr = S_OK;
    std::string text;
    // Wine answers REGDB_E_KEYMISSING where Windows answers REGDB_E_CLASSNOTREG.
    bool NotRegistered() const {
        // Only these codes count as "not registered". Any other HRESULT is a real failure worth
        // its text.
        return hr == REGDB_E_CLASSNOTREG || hr == CO_E_CLASSSTRING || hr == REGDB_E_KEYMISSING;
    }
};

IDispatch* CreateByProgID(const wchar_t* progID, CreationFailure& failure) {
    CLSID classID;
    HRESULT hr = CLSIDFromProgID(progID, &classID);
    if (SUCCEEDED(hr)) {
        IDispatch* object = nullptr;
        // Both in-process and out-of-process servers are accepted.
        hr = CoCreateInstance(classID, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IDispatch,
                              reinterpret_cast<void**>(&object));
        if (SUCCEEDED(hr) && object) return object;
        // A success with no object is reported as E_NOINTERFACE so that the caller always gets a
        // failing code.
        if (SUCCEEDED(hr)) hr = E_NOINTERFACE;
    }
    failure.hr = hr;
    // Error information is read only for real failures, because "not registered" has its own text
    // in FailCreation.
    failure.text = failure.NotRegistered() ? std::string() : ErrorInfoText();
    return nullptr;
}

[[noreturn]] void FailCreation(const CreationFailure& processor, const CreationFailure& qbfc) {
    if (processor.NotRegistered() && qbfc.NotRegistered()) {
        throw EQBSessionError(kQBErrClassNotRegistered,
                              "Neither QuickBooks' request processor (" + Narrow(kRequestProcessorProgID) +
                                  ") nor the QBFC13 session manager (" + Narrow(kQBFC13ProgID) +
                                  ") is registered for " + std::to_string(ProcessBitness()) +
                                  "-bit programs on this computer.");
    }
    // Reports the failure that was not "not registered", the request processor's when both were
    // real failures.
    const CreationFailure& failure = processor.NotRegistered() ? qbfc : processor;
    Fail(failure.hr, failure.text, L"CoCreateInstance");
}

}  // namespace

// Gives 64 in a 64-bit build and 32 in a 32-bit one.
int ProcessBitness() { return static_cast<int>(sizeof(void*) * 8); }

std::string EntryPointName(QBEntryPoint entryPoint) {
    return entryPoint == QBEntryPoint::RequestProcessor ? "the request processor (QBXMLRP2)"
                                                        : "the QBFC13 session manager";
}

ComSessionManager::ComSessionManager() {
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // RPC_E_CHANGED_MODE means the thread is already in another apartment. Work goes on in that
    // apartment, but CoUninitialize is not owed for it. S_FALSE counts as success, so it is
    // balanced too.
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) Fail(init, {}, L"CoInitializeEx");
    uninitialise_ = SUCCEEDED(init);
    // QuickBooks installs the request processor itself; QBFC13 comes only
    // with the SDK's redistributable.
    CreationFailure processor, qbfc;
    manager_ = CreateByProgID(kRequestProcessorProgID, processor);
    // QBFC13 is tried only when the request processor could not be created. entryPoint_ is set to
    // QBFC13 only on this path.
    if (!manager_) {
        manager_ = CreateByProgID(kQBFC13ProgID, qbfc);
        entryPoint_ = QBEntryPoint::QBFC13;
    }
    if (!manager_) {
        // Undone here because the destructor does not run when the constructor throws.
        if (uninitialise_) CoUninitialize();
        FailCreation(processor, qbfc);
    }
}

ComSessionManager::~ComSessionManager() {
    // manager_ is never null once construction has finished.
    manager_->Release();
    if (uninitialise_) CoUninitialize();
}

std::string ComSessionManager::Description() const {
    return EntryPointName(entryPoint_) + ", in this " + std::to_string(ProcessBitness()) + "-bit program";
}

void ComSessionManager::OpenConnection(const std::string& appID, const std::string& appName) {
    // These Bstr locals must outlive every Invoke below, because the arguments only borrow their
    // strings.
    const Bstr id(appID), name(appName);
    if (entryPoint_ == QBEntryPoint::RequestProcessor) {
        // The request processor's OpenConnection2 takes a third argument, the connection type (1,
        // local QuickBooks Desktop).
        Invoke(manager_, L"OpenConnection2", {BstrArgument(id), BstrArgument(name), IntArgument(kLocalQuickBooks)},
               nullptr);
    } else {
        Invoke(manager_, L"OpenConnection", {BstrArgument(id), BstrArgument(name)}, nullptr);
    }
    connected_ = true;
}

void ComSessionManager::BeginSession(const std::string& qbFile, int openMode) {
    const Bstr file(qbFile);
    if (entryPoint_ == QBEntryPoint::RequestProcessor) {
        Variant ticket;
        Invoke(manager_, L"BeginSession", {BstrArgument(file), IntArgument(openMode)}, ticket.Get());
        // The request processor returns a ticket that every later call sends back. QBFC keeps its
        // session inside the object instead.
        ticket_ = StringResult(ticket, L"BeginSession");
    } else {
        Invoke(manager_, L"BeginSession", {BstrArgument(file), IntArgument(openMode)}, nullptr);
    }
    inSession_ = true;
}

std::string ComSessionManager::GetCurrentCompanyFileName() {
    Variant result;
    if (entryPoint_ == QBEntryPoint::RequestProcessor) {
        const Bstr ticket(ticket_);
        Invoke(manager_, L"GetCurrentCompanyFileName", {BstrArgument(ticket)}, result.Get());
    } else {
        Invoke(manager_, L"GetCurrentCompanyFileName", {}, result.Get());
    }
    return StringResult(result, L"GetCurrentCompanyFileName");
}

std::unique_ptr<IQBResponseSet> ComSessionManager::DoRequestsFromXMLString(const std::string& request) {
    const Bstr text(request);
    Variant result;
    if (entryPoint_ == QBEntryPoint::RequestProcessor) {
        const Bstr ticket(ticket_);
        Invoke(manager_, L"ProcessRequest", {BstrArgument(ticket), BstrArgument(text)}, result.Get());
        // The request processor answers with the XML text itself, so it is wrapped as text. QBFC
        // returns a response-set object that is asked for its XML later.
        return std::make_unique<TextResponseSet>(StringResult(result, L"ProcessRequest"));
    }
    Invoke(manager_, L"DoRequestsFromXMLString", {BstrArgument(text)}, result.Get());
    return std::make_unique<ComResponseSet>(DispatchResult(result, L"DoRequestsFromXMLString"));
}

void ComSessionManager::EndSession() {
    if (!inSession_) return;
    inSession_ = false;
    if (entryPoint_ == QBEntryPoint::RequestProcessor) {
        // The ticket is copied into the Bstr before being cleared, so EndSession still sends it.
        // Nothing keeps it for a retry.
        const Bstr ticket(ticket_);
        ticket_.clear();
        Invoke(manager_, L"EndSession", {BstrArgument(ticket)}, nullptr);
    } else {
        Invoke(manager_, L"EndSession", {}, nullptr);
    }
}

void ComSessionManager::CloseConnection() {
    // Cleared before the call, so a failing CloseConnection is not retried.
    if (!connected_) return;
    connected_ = false;
    Invoke(manager_, L"CloseConnection", {}, nullptr);
}

}  // namespace kvr
