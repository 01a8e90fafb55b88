// Request set-up, policy hooks, presentation-context lookups and coding
// through the accepted presentation contexts.
#include <algorithm>

#include "dcm/codec/association.h"

namespace dcm {

namespace {

constexpr const char* kImplicitLittleEndian = "1.2.840.10008.1.2";

}  // namespace

// ---- Policy hooks: defaults a derived class may replace ----

bool DCMAssociationBase::CheckOutcome(void* /*object*/, int32_t* first, int32_t* second) {
    if (first != nullptr) {
        *first = 1;
    }
    if (second != nullptr) {
        *second = 0;
    }
    return true;
}

bool DCMAssociationBase::AcceptTransferSyntax(TransferSyntaxItem& item) {
    if (item.uid.view() != kImplicitLittleEndian) {
        return false;
    }
    item.accepted = 1;
    return true;
}

bool DCMAssociationBase::CheckHookA(void* /*argument*/) {
    return true;
}
bool DCMAssociationBase::CheckHookB(void* /*argument*/) {
    return true;
}
bool DCMAssociationBase::CheckHookC(void* /*argument*/) {
    return true;
}
bool DCMAssociationBase::CheckHookPair(void* /*first*/, void* /*second*/) {
    return true;
}
bool DCMAssociationBase::CheckHookD(void* /*argument*/) {
    return true;
}

// ---- Request set-up ----

bool DCMAssociationBase::AddDefaultTransferSyntax(PresentationContextRQItem& context) {
    context.AddTransferSyntax(UIDString(kImplicitLittleEndian));
    return true;
}

bool DCMAssociationBase::FillImplementationClassUID(ImplementationClassUIDItem& item) {
    item.SetUID(UIDString(ImplementationClassUID()));
    return true;
}

bool DCMAssociationBase::FillImplementationVersionName(ImplementationVersionNameItem& item) {
    item.SetName(UIDString(kImplementationVersionName));
    return true;
}

bool DCMAssociationBase::AddAbstractSyntax(const UIDString& uid) {
    const bool known = std::any_of(abstractSyntaxes_.begin(), abstractSyntaxes_.end(),
                                   [&](const AbstractSyntaxItem& a) { return a.uid == uid; });
    if (!known) {
        AbstractSyntaxItem item;
        item.SetUID(uid);
        abstractSyntaxes_.push_back(item);
    }
    return true;
}

bool DCMAssociationBase::ProposeLikeContext(const UIDString& model, const UIDString& proposed) {
    auto& contexts = associationRQ_.contexts;
    const auto withSyntax = [&](const UIDString& uid) {
        return std::find_if(
            contexts.begin(), contexts.end(),
            [&](const PresentationContextRQItem& c) { return c.abstractSyntax.uid == uid; });
    };
    if (withSyntax(proposed) != contexts.end()) {
        return true;
    }
    const auto found = withSyntax(model);
    if (found == contexts.end()) {
        return false;
    }
    PresentationContextRQItem copy = *found;  // same ID, same transfer syntaxes
    copy.abstractSyntax.SetUID(proposed);
    copy.RecomputeLength();
    contexts.push_back(std::move(copy));
    associationRQ_.RecomputeLength();
    return true;
}

bool DCMAssociationBase::SetApplicationContextName(const UIDString& uid) {
    associationRQ_.applicationContext.SetUID(uid);
    associationRQ_.RecomputeLength();
    return true;
}

bool DCMAssociationBase::SetCallingAETitle(const char* title) {
    SetAETitle(associationRQ_.callingAETitle, title != nullptr ? title : "");
    return true;
}

bool DCMAssociationBase::SetCalledAETitle(const char* title) {
    SetAETitle(associationRQ_.calledAETitle, title != nullptr ? title : "");
    return true;
}

// ---- Lookups ----

ContextID DCMAssociationBase::FindProposedContext(const UIDString& abstractSyntax) const {
    for (const auto& c : associationRQ_.contexts) {
        if (c.abstractSyntax.uid == abstractSyntax) {
            return c.id;
        }
    }
    return 0;
}

ContextID DCMAssociationBase::FindAcceptedContextByTransferSyntax(
    const UIDString& transferSyntax) const {
    for (const auto& c : acceptedContexts_) {
        if (c.transferSyntax.uid == transferSyntax) {
            return c.id;
        }
    }
    return 0;
}

bool DCMAssociationBase::GetAcceptedTransferSyntax(ContextID id, UIDString& out) const {
    for (const auto& c : acceptedContexts_) {
        if (c.id == id) {
            out = c.transferSyntax.uid;
            return true;
        }
    }
    return false;
}

ContextID DCMAssociationBase::FindContextForSyntaxes(const UIDString& abstractSyntax,
                                                     const UIDString& transferSyntax) const {
    for (const auto& c : associationRQ_.contexts) {
        if (!(c.abstractSyntax.uid == abstractSyntax)) {
            continue;
        }
        for (const auto& ts : c.transferSyntaxes) {
            if (!(ts.uid == transferSyntax)) {
                continue;
            }
            const bool accepted =
                std::any_of(acceptedContexts_.begin(), acceptedContexts_.end(),
                            [&](const PresentationContextACItem& a) { return a.id == c.id; });
            if (accepted) {
                return c.id;
            }
        }
    }
    return 0;
}

// ---- Coding through presentation contexts ----

namespace {

// The rows a context may name for coding: the deflated syntaxes are left
// out, as their data sets would need (de)compressing.
template <typename Visit>
ContextID firstCodableRow(Visit visit) {
    for (const TransferSyntaxRow& row : TransferSyntaxTable()) {
        if (row.uid == nullptr) {
            break;
        }
        if (row.deflated) {
            continue;
        }
        if (const ContextID id = visit(row); id != 0) {
            return id;
        }
    }
    return 0;
}

}  // namespace

bool DCMAssociationBase::DecodeByContext(ContextID id, DCMStream& stream, DCMElemList* list) {
    UIDString transferSyntax;
    if (!GetAcceptedTransferSyntax(id, transferSyntax)) {
        return false;
    }
    const TransferSyntaxRow* row = FindTransferSyntax(transferSyntax.view());
    if (row == nullptr || row->deflated) {
        return false;
    }
    switch (row->kind) {
        case TS_IMPLICIT_LE:
            return DecodeImplicitLE(stream, list);
        case TS_EXPLICIT_LE:
            return DecodeExplicitLE(stream, list);
        case TS_EXPLICIT_BE:
            return DecodeExplicitBE(stream, list);
        default:
            return false;
    }
}

namespace {

bool encodeInKind(DCMAssociationBase& a, TransferSyntaxKind kind, DCMElemList* list,
                  DCMStream& stream) {
    switch (kind) {
        case TS_IMPLICIT_LE:
            return a.EncodeImplicitLE(list, stream);
        case TS_EXPLICIT_LE:
            return a.EncodeExplicitLE(list, stream);
        case TS_EXPLICIT_BE:
            return a.EncodeExplicitBE(list, stream);
        default:
            return false;
    }
}

}  // namespace

ContextID DCMAssociationBase::EncodeForAnyContext(DCMElemList* list, DCMStream& stream) {
    if (list == nullptr) {
        return 0;
    }
    const TransferSyntaxRow* chosen = nullptr;
    const ContextID id = firstCodableRow([&](const TransferSyntaxRow& row) {
        const ContextID found = FindAcceptedContextByTransferSyntax(UIDString(row.uid));
        if (found != 0) {
            chosen = &row;
        }
        return found;
    });
    if (chosen == nullptr) {
        return 0;
    }
    return encodeInKind(*this, chosen->kind, list, stream) ? id : 0;
}

ContextID DCMAssociationBase::EncodeForAbstractSyntax(DCMElemList* list, DCMStream& stream,
                                                      const UIDString& abstractSyntax) {
    if (list == nullptr) {
        return 0;
    }
    const TransferSyntaxRow* chosen = nullptr;
    const ContextID id = firstCodableRow([&](const TransferSyntaxRow& row) {
        const ContextID found = FindContextForSyntaxes(abstractSyntax, UIDString(row.uid));
        if (found != 0) {
            chosen = &row;
        }
        return found;
    });
    if (chosen == nullptr) {
        return 0;
    }
    return encodeInKind(*this, chosen->kind, list, stream) ? id : 0;
}

}  // namespace dcm
