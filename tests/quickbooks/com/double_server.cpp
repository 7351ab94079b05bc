// The in-process COM server of the test double: its class objects for
// QBFC13's session manager and QuickBooks' request processor, their
// registration under their class ids and ProgIDs that regsvr32 runs (for
// programs of the bitness the double is built for), and the count of live
// objects the tests read.
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <atomic>
#include <string>

#include "double_dispatch.h"
#include "double_objects.h"
#include "double_script.h"

namespace kvr::comdouble {
namespace {

// The double's two classes. QBFC13's class id is the SDK's; the request
// processor's is the double's own, since the program finds both by ProgID.
struct DoubleClass {
    // DllGetClassObject compares the binary id; idText is the same id in the form the registry is
    // given.
    CLSID id;
    const wchar_t* idText;
    const wchar_t* progID;
    const wchar_t* description;
};

const DoubleClass kSessionManagerClass = {
    {0x22E885D7, 0xFB0B, 0x49E3, {0xB9, 0x05, 0xCC, 0xA6, 0xBD, 0x52, 0x6B, 0x52}},
    L"{22E885D7-FB0B-49E3-B905-CCA6BD526B52}",
    L"QBFC13.QBSessionManager",
    L"QBFC13 session manager (KVRTime test double)",
};
const DoubleClass kRequestProcessorClass = {
    {0x6B1D2C2E, 0x4F0A, 0x4C7B, {0x9A, 0x43, 0x5E, 0x2D, 0x8C, 0x0B, 0x7A, 0x11}},
    L"{6B1D2C2E-4F0A-4C7B-9A43-5E2D8C0B7A11}",
    L"QBXMLRP2.RequestProcessor",
    L"qbXML request processor (KVRTime test double)",
};
// Registration and unregistration walk this list, so a class added here is written and removed
// with the others.
const DoubleClass* const kClasses[] = {&kSessionManagerClass, &kRequestProcessorClass};

// Set in DllMain and read by ModulePath, which needs this DLL's handle; a null handle would name
// the executable instead.
HMODULE thisModule = nullptr;
// Net count of LockServer calls; DllCanUnloadNow keeps the module loaded while it is not zero.
std::atomic<long> serverLocks{0};

class ClassFactory final : public IClassFactory {
public:
    explicit ClassFactory(const DoubleClass& served) : served_(served) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // Static class objects that live as long as the module.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            // The script is read anew for each object created, so a test can rewrite it between
            // objects; an unreadable script makes creation itself fail with E_INVALIDARG and the
            // script's text.
            Script script = LoadScript();
            // The ProgID is compared as UTF-8, the form in which the script lines are read.
            if (script.IsAbsent(ToUtf8(served_.progID))) return REGDB_E_CLASSNOTREG;
            // The two classes are told apart by the address of the DoubleClass this factory
            // serves, not by comparing ids.
            DispatchObject* created = &served_ == &kSessionManagerClass
                                          ? static_cast<DispatchObject*>(new SessionManager(std::move(script)))
                                          : new RequestProcessor(std::move(script));
            // QueryInterface gives the caller its reference before Release gives up the one taken
            // at creation, so the object outlives the hand-over.
            const HRESULT hr = created->QueryInterface(iid, object);
            created->Release();
            return hr;
        } catch (const Refusal& refusal) {
            SetErrorText(refusal.text);
            return refusal.code;
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        serverLocks += lock ? 1 : -1;
        return S_OK;
    }

private:
    const DoubleClass& served_;
};

ClassFactory sessionManagerFactory(kSessionManagerClass);
ClassFactory requestProcessorFactory(kRequestProcessorClass);

bool SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    // REG_SZ sizes are in bytes and include the terminating null: "Apartment", 9 characters, takes
    // 20 bytes.
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // GetModuleFileNameW returns the buffer size when it cuts the path short, so the buffer
        // doubles, 260 then 520 characters, until the result is shorter than it.
        const DWORD got = GetModuleFileNameW(thisModule, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) return {};
        if (got < path.size()) {
            path.resize(got);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

}  // namespace
}  // namespace kvr::comdouble

using namespace kvr::comdouble;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        thisModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The static factory is handed out through its own QueryInterface, which gives only IUnknown
    // and IClassFactory.
    if (IsEqualCLSID(clsid, kSessionManagerClass.id)) return sessionManagerFactory.QueryInterface(iid, object);
    if (IsEqualCLSID(clsid, kRequestProcessorClass.id)) return requestProcessorFactory.QueryInterface(iid, object);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// The DLL may be unloaded only when no object is alive and no LockServer lock is held.
STDAPI DllCanUnloadNow() { return LiveObjectCount() == 0 && serverLocks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    const std::wstring path = ModulePath();
    if (path.empty()) return SELFREG_E_CLASS;
    // Each class gets a CLSID key with description, InprocServer32 path, apartment threading model
    // and ProgID, and a ProgID key pointing back to the class id; the && chain stops at the first
    // value that fails.
    for (const DoubleClass* c : kClasses) {
        const std::wstring classKey = std::wstring(L"CLSID\\") + c->idText;
        const std::wstring progKey = c->progID;
        const bool written = SetValue(classKey, nullptr, c->description) &&
                             SetValue(classKey + L"\\InprocServer32", nullptr, path) &&
                             SetValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                             SetValue(classKey + L"\\ProgID", nullptr, c->progID) &&
                             SetValue(progKey, nullptr, c->description) &&
                             SetValue(progKey + L"\\CLSID", nullptr, c->idText);
        if (!written) return SELFREG_E_CLASS;
    }
    return S_OK;
}

STDAPI DllUnregisterServer() {
    // Both trees are deleted whether or not they exist, and the result is S_OK either way.
    for (const DoubleClass* c : kClasses) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, (std::wstring(L"CLSID\\") + c->idText).c_str());
        RegDeleteTreeW(HKEY_CLASSES_ROOT, c->progID);
    }
    return S_OK;
}

// The tests find this export by the name kLiveObjectsExport to count objects not yet released.
extern "C" long __stdcall LiveObjects() { return LiveObjectCount(); }
