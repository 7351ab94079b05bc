// A view's hold on a table's field that survives the table remaking its fields.
#include "tables/memtable.h"

namespace kvr {

TFieldRef::TFieldRef(const TField& field)
    : table_(&field.Table()), name_(field.FieldName()), field_(&field.Table().Fields(field.Index())),
      generation_(field.Table().FieldGeneration()) {}

TField* TFieldRef::Get() const {
    if (!table_) return nullptr;
    if (generation_ != table_->FieldGeneration()) {
        field_ = table_->FindField(name_);
        generation_ = table_->FieldGeneration();
    }
    return field_;
}

}  // namespace kvr
