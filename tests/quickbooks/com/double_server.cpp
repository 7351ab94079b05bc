// The in-process COM server of the QBFC13 test double: its class object, the
// registration under the QBFC13 class id and ProgID that regsvr32 runs, and
// the count of live objects the tests read.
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

// QBFC13.QBSessionManager
const CLSID kSessionManagerClass = {0x22E885D7, 0xFB0B, 0x49E3, {0xB9, 0x05, 0xCC, 0xA6, 0xBD, 0x52, 0x6B, 0x52}};
constexpr wchar_t kClassKey[] = L"CLSID\\{22E885D7-FB0B-49E3-B905-CCA6BD526B52}";
constexpr wchar_t kClassId[] = L"{22E885D7-FB0B-49E3-B905-CCA6BD526B52}";
constexpr wchar_t kProgId[] = L"QBFC13.QBSessionManager";
constexpr wchar_t kDescription[] = L"QBFC13 session manager (KVRTime test double)";

HMODULE thisModule = nullptr;
std::atomic<long> serverLocks{0};

class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // One static class object that lives as long as the module.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            auto* manager = new SessionManager(LoadScript());
            const HRESULT hr = manager->QueryInterface(iid, object);
            manager->Release();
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
};

ClassFactory classFactory;

bool SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) !=
        ERROR_SUCCESS)
        return false;
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    return status == ERROR_SUCCESS;
}

std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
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
    if (!IsEqualCLSID(clsid, kSessionManagerClass)) return CLASS_E_CLASSNOTAVAILABLE;
    return classFactory.QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() { return LiveObjectCount() == 0 && serverLocks == 0 ? S_OK : S_FALSE; }

STDAPI DllRegisterServer() {
    const std::wstring path = ModulePath();
    const std::wstring classKey = kClassKey;
    const std::wstring progKey = kProgId;
    const bool written = !path.empty() && SetValue(classKey, nullptr, kDescription) &&
                         SetValue(classKey + L"\\InprocServer32", nullptr, path) &&
                         SetValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment") &&
                         SetValue(classKey + L"\\ProgID", nullptr, kProgId) &&
                         SetValue(progKey, nullptr, kDescription) && SetValue(progKey + L"\\CLSID", nullptr, kClassId);
    return written ? S_OK : SELFREG_E_CLASS;
}

STDAPI DllUnregisterServer() {
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    return S_OK;
}

extern "C" long __stdcall LiveObjects() { return LiveObjectCount(); }
