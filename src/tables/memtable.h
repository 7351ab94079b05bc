// The memory table: an in-memory table of rows with typed, named fields, a
// cursor on one current row, editing with its checks, named indexes with key
// search, key ranges, sorting and a row filter, change events, and whole-table
// loading and saving in a table file format. It holds the program's lists
// (payroll rows, employees, wage items) for the grids and the commands.
// Each part lives in a file of its name: memtable.cpp (definition and
// activity), memtable_cursor, _editing, _filter, _indexes, _notify, _rows and
// _files; TField is in field.cpp, TFieldRef in field_ref.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <exception>
#include <optional>
#include <unordered_map>
#include <vector>

#include "support/datetime.h"
#include "tables/field_types.h"
#include "tables/field_value.h"
#include "tables/record.h"
#include "tables/row_index.h"
#include "tables/table_defs.h"
#include "tables/table_events.h"
#include "tables/unique_keys.h"

namespace kvr {

class TMemTable;

// Storing or rebuilding a unique index over equal keys.
inline constexpr std::string_view kDuplicateIndexValue = "Duplicate index value. Operation aborted.";

enum class TDataSetState { Inactive, Browse, Edit, Insert, SetKey };
enum class TableFormat { None, Binary, Csv };

// One field of an active table. Reads and writes go to the row the table
// presents: the current row in browse state, the pending row in edit or insert
// state, the key being entered in key-entry state, and the row under test
// while the filter event runs.
class TField {
public:
    TField(TMemTable& table, int index, const TFieldDef& def);

    const std::string& FieldName() const { return name_; }
    FieldType DataType() const { return type_; }
    int Size() const { return size_; }
    int Index() const { return index_; }
    TMemTable& Table() const { return *table_; }

    bool Required = false;
    bool ReadOnly = false;
    bool Visible = true;
    std::string DisplayLabel;
    std::string EditMask;
    int DisplayWidth = 0;
    FieldKind Kind = FieldKind::Data;
    std::string DefaultExpression;
    int Tag = 0;
    // The display label, or the field name when the label is empty.
    std::string_view DisplayName() const;
    // Display hooks for grids: the text shown for the stored value, and the
    // stored value made from typed text.
    std::function<std::string(const TField&)> OnGetText;
    std::function<void(TField&, std::string_view)> OnSetText;

    bool IsNull() const;
    void Clear();

    std::string AsString() const;
    std::int32_t AsInteger() const;
    std::int64_t AsLargeInt() const;
    double AsFloat() const;
    double AsCurrency() const;  // the amount, exact to four decimals
    TDateTime AsDateTime() const;
    bool AsBoolean() const;

    void SetAsString(std::string_view text);
    void SetAsInteger(std::int32_t value);
    void SetAsLargeInt(std::int64_t value);
    void SetAsFloat(double value);
    void SetAsCurrency(double amount);
    void SetAsDateTime(TDateTime value);
    void SetAsBoolean(bool value);

    // The value as stored (see field_value.h). SetValue stores a value of the
    // field's own alternative as it is, an integer only within the type's
    // range; another alternative converts as the As setters convert it.
    TFieldValue Value() const;
    void SetValue(const TFieldValue& value);

    // Grid text: OnGetText when set, else AsString; and its inverse.
    std::string DisplayText() const;
    void SetDisplayText(std::string_view text);

private:
    friend class TMemTable;
    // Where a write goes. The table tells its views of the new value when
    // the statement that wrote it is done (the temporary's end), unless that
    // statement failed.
    class WriteAccess {
    public:
        WriteAccess(TMemTable& table, TRecord& record);
        ~WriteAccess() noexcept(false);
        WriteAccess(const WriteAccess&) = delete;
        WriteAccess& operator=(const WriteAccess&) = delete;
        TRecord* operator->() const { return record_; }

    private:
        TMemTable& table_;
        TRecord* record_;
        int exceptionsAtStart_;
    };
    const TRecord& Source() const;
    WriteAccess Target();

    TMemTable* table_;
    int index_;
    std::string name_;
    FieldType type_;
    int size_;
};

class TMemTable {
public:
    explicit TMemTable(std::string name = "MemTable");
    ~TMemTable();
    TMemTable(const TMemTable&) = delete;
    TMemTable& operator=(const TMemTable&) = delete;

    const std::string& Name() const { return name_; }

    // ---- definition and activity
    TFieldDefs FieldDefs;
    TIndexDefs IndexDefs;
    TMemTable* MasterSource = nullptr;  // never linked by the system; only cleared
    TableFormat DefaultFormat = TableFormat::None;

    void CreateTable();
    void Open();
    void Close();
    bool Active() const { return active_; }
    void EmptyTable();

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    // Fails with the table's "List index out of bounds" message for a position
    // outside 0 .. FieldCount() - 1.
    TField& Fields(int i) const;
    TField& FieldByName(std::string_view name) const;
    TField* FindField(std::string_view name) const;

    // ---- navigation, in the order of the active index, over visible rows
    void First();
    void Next();
    void Prior();
    void Last();
    // EOF: spelled Eof because the C library owns the EOF macro.
    bool Eof() const { return eof_; }
    bool BOF() const { return bof_; }
    bool IsEmpty() const;
    int RecordCount() const;
    // Position of the current row among the visible rows (0-based), or -1.
    int RecNo() const;
    // Makes the visible row at position (as RecNo counts) current, as a grid
    // does when the operator picks a row: a pending edit is stored first and
    // AfterScroll fires. Fails on a closed table; false, and nothing moved,
    // iff no visible row is at position.
    bool SetRecNo(int position);

    // ---- editing
    void Edit();
    void Insert();
    void Append();
    // True iff both tables' fields have the same types and sizes, in order.
    bool SameLayoutAs(const TMemTable& other) const;
    void Post();
    void Cancel();
    TDataSetState State() const { return state_; }
    bool Modified() const { return modified_; }
    // Change status of the current row (the values of RowStatus).
    int RecordStatus() const { return current_ == kNoRow ? 0 : static_cast<int>(rows_[current_].status); }

    // ---- views
    // Views are told of every change (table_events.h) except while
    // DisableControls is in force; the last EnableControls tells one Reset.
    // Loading a file tells one Reset, whatever the format.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return disableCount_ > 0; }
    void Refresh();
    using ChangeListener = std::function<void(const TableChange&)>;
    int AddChangeListener(ChangeListener listener);
    void RemoveChangeListener(int id);
    // Counts the times the table's field objects were destroyed or made anew
    // (Close, CreateTable, a new definition on Open); see TFieldRef.
    std::uint64_t FieldGeneration() const { return fieldGeneration_; }
    // For a grid drawing rows other than the current one: runs read while
    // the fields read the visible row at position (as RecNo counts), the
    // way the filter event reads the row under test; the current row in
    // edit state reads its pending values. The cursor, the state and the
    // views are left alone and no event fires. False, with read not run,
    // iff the table is closed, being loaded or bulk-appended, or has no
    // visible row at position.
    bool ReadVisibleRow(int position, const std::function<void()>& read);

    // ---- indexes, key search, ranges, sorting, filter
    std::string IndexName() const;
    void SetIndexName(std::string_view name);
    void UpdateIndexes();
    bool EnableIndexes() const { return enableIndexes_; }
    void SetEnableIndexes(bool on);

    void SetKey();
    bool GotoKey();
    void SetRangeStart();
    void SetRangeEnd();
    void ApplyRange();
    void CancelRange();
    bool RangeApplied() const { return rangeApplied_; }
    void SortOn(std::string_view fieldNames, TIndexOptions options = 0);

    bool Filtered() const { return filtered_; }
    void SetFiltered(bool on);
    std::function<void(TMemTable&, bool& accept)> OnFilterRecord;

    // The owner and views may both subscribe.
    TSubscriberList<TMemTable&> AfterPost;
    TSubscriberList<TMemTable&> AfterScroll;

    // ---- appending many rows
    // Between BeginBulkAppend and EndBulkAppend, Post stores new rows with
    // every check and event it always has (a key a unique index holds still
    // fails with its message), but the indexes are sorted once at the end
    // rather than row by row. Edit ends a bulk append; so do Close, Open and
    // EmptyTable.
    void BeginBulkAppend();
    void EndBulkAppend();
    // Takes over every row of source, in its row order, as if each were
    // appended, given source's values and stored with Post: each is checked
    // as Post checks a new row (a null required field, a key a unique index
    // holds), and one that fails is dropped and handed to rejected; each row
    // stored fires AfterPost while it is current. source must have this
    // table's layout (SameLayoutAs) and is left without rows. nullBecomes
    // holds, per field, the value a null takes on the way (nothing: it stays
    // null). Views hear one reset.
    void AdoptRowsOf(TMemTable& source, const std::vector<std::optional<TFieldValue>>& nullBecomes,
                     const std::function<void(const std::exception&)>& rejected);

    // ---- files
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // The same, on bytes in memory.
    void LoadFromBytes(std::string_view bytes);
    std::string SaveToBytes();

    // ---- for the table file readers and writers
    // True while a reader runs: index maintenance and uniqueness checks are
    // off and read-only fields may be written.
    bool Loading() const { return loading_; }
    // Adds a row as read from a file: none of the checks of Post, no event.
    // values has one entry per field, as field_value.h describes.
    void AppendLoadedRow(RowStatus status, const std::vector<TFieldValue>& values);
    // Visits every row in the order of the active index, ignoring the range
    // and the filter; the visitor gets the row's change status and a reader
    // of its stored values.
    using RowVisitor = std::function<void(RowStatus status, const std::function<TFieldValue(int field)>& value)>;
    void ForEachStoredRow(const RowVisitor& visit) const;
    // Runs read once per stored row, in the order of the active index,
    // whatever the range or the filter, while the fields read that row's
    // stored values (as ReadVisibleRow reads one). The cursor, the state and
    // the views are left alone and no event fires. Fails on a closed table.
    void ReadEveryStoredRow(const std::function<void()>& read) const;
    // Number of rows stored, whatever the range or filter.
    int StoredRowCount() const { return static_cast<int>(rows_.size()); }

private:
    friend class TField;
    static constexpr RowId kNoRow = static_cast<RowId>(-1);
    // Row-order sequence numbers are spaced this far apart, so that a row
    // inserted between two others takes a number between theirs.
    static constexpr std::int64_t kSequenceGap = std::int64_t{1} << 20;

    // Definition and activity (memtable.cpp).
    [[noreturn]] void Fail(std::string_view message) const;  // "<table>: <message>"
    void CheckActive() const;
    void CreateFields();
    void DestroyFields();
    void ResetCursor();

    // The cursor (memtable_cursor.cpp).
    std::size_t CurrentPosition() const;
    void EnsureActiveInOrder();
    void PlaceCursorNear(RowId row);
    void MoveTo(RowId row, bool fireScroll);
    void KeepOrFirst(RowId previous);
    // Where the visible row at position stands in the active index, which
    // must be in order; nothing when no visible row is there.
    std::optional<std::size_t> VisibleIndexPosition(int position) const;

    // Editing and posting (memtable_editing.cpp).
    const TRecord& CurrentSource() const;
    TRecord& WriteTarget(const TField& field);
    void StorePending();
    void ApplyDefaults();
    void StartNewRow(RowId insertBefore);
    void CheckRequired(const TRecord& record) const;
    void CheckUnique(RowId self, const TRecord& record) const;

    // Filtering and ranges (memtable_filter.cpp).
    bool IsVisible(RowId row) const;
    bool InRange(RowId row) const;
    bool PassesFilter(RowId row) const;
    // Runs read with the fields reading record.
    void ReadThrough(const TRecord& record, const std::function<void()>& read) const;
    std::pair<std::size_t, std::size_t> VisibleBounds() const;

    // Indexes, key search and sorting (memtable_indexes.cpp).
    void CreateIndexes();
    std::unique_ptr<RowIndex> MakeIndex(const std::string& name, std::string_view fieldNames,
                                        TIndexOptions options) const;
    std::vector<RowIndex*> SecondaryIndexes() const;
    void ActivateIndex(RowIndex* index);
    bool RebuildIndexes();
    // Makes an index hold every row (sorted later, when it is used) and
    // returns false iff it is out of order, unique and maintained, and two
    // rows have equal keys in it.
    bool CheckIndexKeys(RowIndex& index) const;
    static bool SameIndex(const RowIndex& a, const RowIndex& b);

    // Change notification (memtable_notify.cpp).
    void Notify(TableChange::Kind kind, int row = -1);
    bool Telling() const;
    int VisiblePositionOf(RowId row) const;
    void NotifyStored(int oldPosition, RowId stored, bool isNew);
    void NotifyValueWritten();

    // Row storage (memtable_rows.cpp).
    RowStore Store() const { return RowStore{&rows_, &layout_, &sequence_}; }
    std::int64_t SequenceBefore(RowId row);
    void AddRow(TRecord&& record, std::int64_t sequence, bool maintain);
    // The keys of the rows held, with room for moreRows more.
    std::vector<UniqueKeys> HeldUniqueKeys(std::size_t moreRows) const;
    void CheckBulkUnique(const TRecord& record) const;

    // Files (memtable_files.cpp).
    void FinishLoad(bool throwOnDuplicates);

    std::string name_;
    bool active_ = false;
    bool loading_ = false;
    bool enableIndexes_ = true;
    TDataSetState state_ = TDataSetState::Inactive;
    std::vector<std::unique_ptr<TField>> fields_;
    RecordLayout layout_;
    TRecord nullRecord_;
    std::vector<TRecord> rows_;
    std::vector<std::int64_t> sequence_;  // row-order position keys, with gaps for inserts
    std::int64_t lastSequence_ = 0;

    std::unique_ptr<RowIndex> rowOrder_;
    std::vector<std::unique_ptr<RowIndex>> named_;
    std::unique_ptr<RowIndex> sortIndex_;
    RowIndex* activeIndex_ = nullptr;
    std::string recordedIndexName_;

    RowId current_ = kNoRow;
    bool eof_ = true;
    bool bof_ = true;
    mutable std::size_t cachedPosition_ = 0;

    TRecord pending_;
    bool pendingIsNew_ = false;
    bool modified_ = false;
    RowId insertBefore_ = kNoRow;

    enum class KeyBuffer { Search, RangeStart, RangeEnd };
    KeyBuffer keyBuffer_ = KeyBuffer::Search;
    TRecord searchKey_, rangeStart_, rangeEnd_;
    bool rangeStartSet_ = false, rangeEndSet_ = false, rangeApplied_ = false;

    bool filtered_ = false;
    mutable const TRecord* probe_ = nullptr;

    int disableCount_ = 0;
    TSubscriberList<const TableChange&> listeners_;
    std::uint64_t fieldGeneration_ = 0;
    bool bulk_ = false;
    // The keys each unique index holds, while a bulk append checks them.
    std::vector<UniqueKeys> bulkUnique_;
    std::unordered_map<std::string, int> fieldsByFoldedName_;
};

// Keeps a table's views quiet for a scope; they are told one Reset at its end.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TMemTable& table) : table_(table) { table_.DisableControls(); }
    ~TControlsDisabled() { table_.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    TMemTable& table_;
};

// A view's hold on a field of a table, which stays safe when the table
// destroys its field objects (a reload, Close, a new definition): Get finds
// the field again by name, and gives nullptr while the table has no field of
// that name.
class TFieldRef {
public:
    TFieldRef() = default;
    explicit TFieldRef(const TField& field);
    TField* Get() const;
    const std::string& Name() const { return name_; }

private:
    TMemTable* table_ = nullptr;
    std::string name_;
    mutable TField* field_ = nullptr;
    mutable std::uint64_t generation_ = 0;
};

}  // namespace kvr
