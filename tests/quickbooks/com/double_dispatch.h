// What every object of the QBFC13 test double shares: reference counting,
// the count of live objects, methods found by name through IDispatch, and
// failures reported the way a late-binding caller expects them.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>
#include <vector>

#include "double_script.h"

namespace kvr::comdouble {

// The objects of the double not yet released in this process.
long LiveObjectCount();

// Leaves text as the description of the failure about to be returned, for
// a caller that asks GetErrorInfo.
void SetErrorText(const std::string& text);

// The arguments of one call in their declared order, converted as a type
// library would convert them. A wrong count or a value that does not convert
// fails the call as IDispatch::Invoke fails it.
class Arguments {
public:
    explicit Arguments(const DISPPARAMS& params) : params_(params) {}

    void ExpectCount(UINT count) const;
    std::wstring Text(UINT index) const;
    int Integer(UINT index) const;

private:
    const DISPPARAMS& params_;

    void Convert(UINT index, VARTYPE type, VARIANT& out) const;
};

// An object whose methods are reached by name; the dispatch id of a method
// is its position in the list given, counted from 1. The members named in
// properties are property gets, as a server's type information may declare
// a member that returns a value: called as a plain method they are not found.
class DispatchObject : public IDispatch {
public:
    explicit DispatchObject(std::vector<const wchar_t*> methods, std::vector<const wchar_t*> properties = {});
    virtual ~DispatchObject();
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* badArgument) override;

protected:
    // Runs the method of that dispatch id; result, when not null, is empty
    // and takes the return value. Throws Refusal to fail the call.
    virtual void Call(DISPID id, const Arguments& args, VARIANT* result) = 0;

private:
    LONG references_ = 1;
    std::vector<const wchar_t*> methods_;
    std::vector<const wchar_t*> properties_;

    bool IsProperty(DISPID id) const;
};

// A BSTR result of a call.
void SetText(VARIANT* result, std::wstring_view text);

}  // namespace kvr::comdouble
