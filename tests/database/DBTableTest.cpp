/*
 * Checks the field and table classes in memory, without opening a database. Fields carry a kind, a
 * size and a value; a table strings them together in the order they are added and derives its
 * CREATE TABLE text from them. Copying goes field by field between records of the same shape. The
 * last tests are about the record lock: a caller holds it to treat a row as one unit, each field
 * access takes it again, and CopyTo takes the locks of both records by itself.
 */
#include "database/tables/DBField.h"
#include "database/tables/DBTable.h"
#include "database/tables/Tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

TEST(DBField, KindsSizesAndTypeNames)
{
    // A size of -1 means that the field type declares none.
    struct Case {
        std::unique_ptr<CDBField> field;
        int kind;
        int size;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<CTextField>(), 1, -1});
    cases.push_back({std::make_unique<CGUIDField>(), 1, 32});
    cases.push_back({std::make_unique<CFlagField>(), 1, 4});
    cases.push_back({std::make_unique<CDatetimeField>(), 1, 19});
    cases.push_back({std::make_unique<CIntField>(), 2, -1});
    cases.push_back({std::make_unique<CBoolField>(), 2, -1});
    cases.push_back({std::make_unique<CDoubleField>(), 6, -1});
    cases.push_back({std::make_unique<CMemoField>(), 5, -1});
    cases.push_back({std::make_unique<CInt64Field>(), 7, 32});
    cases.push_back({std::make_unique<CDBField>(), 0, -1});
    for (const Case& c : cases) {
        EXPECT_EQ(c.field->GetKind(), c.kind);
        EXPECT_EQ(c.field->GetSize(), c.size);
        EXPECT_EQ(c.field->GetName(), "");
    }

    // Indexed by kind. The names do not always follow the class: CBoolField has kind 2 and so
    // becomes INTEGER, not LOGICAL, and the 64-bit field has kind 7 and becomes VARCHAR. Kinds
    // outside 1 to 7 give the unknown name.
    const char* const names[] = {"Unknown!", "VARCHAR", "INTEGER", "LOGICAL", "VARCHAR",
                                 "LONGVARBINARY", "DOUBLE", "VARCHAR", "Unknown!"};
    for (int kind = 0; kind <= 8; ++kind)
        EXPECT_STREQ(GetFieldTypeName(kind), names[kind]) << kind;
    EXPECT_STREQ(GetFieldTypeName(-1), "Unknown!");
}

namespace {

// A record with a column of every kind, built the way the catalogue builds.
class CT_AllKinds : public CDBTableOf<CT_AllKinds> {
public:
    // The order of these calls is the column order in the CREATE TABLE text. Text is given a size
    // of its own; the other columns keep the one their field type brings.
    CT_AllKinds()
    {
        SetTableName("AllKinds");
        AddColumn(Guid, "Guid");
        AddColumn(Text, "Text", 8);
        AddColumn(Number, "Number");
        AddColumn(Flag, "Flag");
        AddColumn(Real, "Real");
        AddColumn(Wide, "Wide");
        AddColumn(Blob, "Blob");
    }

    CGUIDField Guid;
    CTextField Text;
    CIntField Number;
    CBoolField Flag;
    CDoubleField Real;
    CInt64Field Wide;
    CMemoField Blob;
};

} // namespace

// The table holds pointers to the caller's fields: GetField returns the very address that was
// added, and values set beforehand are wiped in the caller's objects. The fields therefore have to
// outlive their use through the table.
TEST(DBTable, AddFieldClearsValuesAndGetFieldStopsAtCount)
{
    CInt64Field wide;
    wide.SetValue(77);
    CTextField text;
    text.SetValue("left over");
    CDBTable table;
    EXPECT_TRUE(table.AddField(&wide));
    EXPECT_TRUE(table.AddField(&text));
    EXPECT_FALSE(table.AddField(nullptr));
    EXPECT_EQ(wide.GetValue(), 0);
    EXPECT_EQ(text.GetValue(), "");
    EXPECT_EQ(table.GetFieldCount(), 2);
    EXPECT_EQ(table.GetField(1), &text);
    EXPECT_EQ(table.GetField(2), nullptr);
    EXPECT_EQ(table.GetField(-1), nullptr);
}

TEST(DBTable, AddFieldRefusesTheHundredAndFirstField)
{
    // Sized in full at the start, because a growing vector would move its fields and leave the
    // table with stale pointers.
    std::vector<CIntField> fields(CDBTable::MaxFields + 1);
    CDBTable table;
    for (int i = 0; i < CDBTable::MaxFields; ++i)
        ASSERT_TRUE(table.AddField(&fields[static_cast<size_t>(i)]));
    EXPECT_FALSE(table.AddField(&fields.back()));
    EXPECT_EQ(table.GetFieldCount(), CDBTable::MaxFields);
}

TEST(DBTable, CreateTableText)
{
    EXPECT_EQ(CT_AlbumToFiles().GetCreateTableSQL(),
              "CREATE TABLE AlbumToFiles (AlbumGUID VARCHAR (32),FileGUID VARCHAR (32))");
    // A size appears in brackets only where it is positive: 32 from the GUID and 64-bit fields, 8
    // from the constructor. Types without one are followed by a space, hence "INTEGER ,".
    EXPECT_EQ(CT_AllKinds().GetCreateTableSQL(),
              "CREATE TABLE AllKinds (Guid VARCHAR (32),Text VARCHAR (8),Number INTEGER ,"
              "Flag INTEGER ,Real DOUBLE ,Wide VARCHAR (32),Blob LONGVARBINARY )");

    CDBTable empty;
    empty.SetTableName("Nothing");
    EXPECT_EQ(empty.GetCreateTableSQL(), "CREATE TABLE Nothing )");

    std::string definition;
    // An unknown kind is not refused but written with the unknown name, and a size of 0 produces
    // no brackets.
    CDBTable::GetColumnDefinition("Odd", 9, 0, definition);
    EXPECT_EQ(definition, "Odd Unknown! ");
}

// The declared size goes into the CREATE TABLE text and does not limit the value: all 22
// characters stay in a column declared with 8.
TEST(DBTable, ValuesAreNotCutToTheDeclaredSize)
{
    CT_AllKinds record;
    record.Text.SetValue("much longer than eight");
    EXPECT_EQ(record.Text.GetValue(), "much longer than eight");
}

TEST(DBTable, CopyToCopiesEveryValueOfAFileRecord)
{
    CT_FileInfo source;
    source.FileGUID.SetValue("0123456789ABCDEF0123456789ABCDEF");
    source.PathGUID.SetValue("path");
    source.OwnerClientGUID.SetValue("owner");
    source.OwnerMachineGUID.SetValue("machine");
    source.Name.SetValue("picture.jpg");
    source.Type.SetValue("JPG");
    // Too large for 32 bits, so a copy made through an int would show.
    source.Size.SetValue(5'000'000'000LL);
    source.Date.SetValue("20261212 10:00:00");
    source.ResX.SetValue(640);
    source.ResY.SetValue(480);
    source.ContentTypeFlag.SetValue("0001");
    source.StatusMark.SetValue(3);
    source.IsLocalFile.Set(true);
    source.Rotation.SetValue(90);
    source.Description.SetValue("a description");
    source.CanDownload.Set(true);
    source.DecodeState.SetValue(2);
    source.MediaDuration.SetValue(1234);
    source.MediaBitrate.SetValue(128000);

    auto copy = source.CreateEmpty();
    ASSERT_TRUE(source.CopyTo(*copy));
    // CreateEmpty returns a pointer to a base type; the cast to a reference throws, and so fails
    // the test, if the new record is of another class.
    auto& target = dynamic_cast<CT_FileInfo&>(*copy);
    EXPECT_EQ(target.GetTableName(), "FileInfo");
    EXPECT_EQ(target.GetFieldCount(), 19);
    EXPECT_EQ(target.FileGUID.GetValue(), "0123456789ABCDEF0123456789ABCDEF");
    EXPECT_EQ(target.OwnerMachineGUID.GetValue(), "machine");
    EXPECT_EQ(target.Name.GetValue(), "picture.jpg");
    EXPECT_EQ(target.Size.GetValue(), 5'000'000'000LL);
    EXPECT_EQ(target.ResY.GetValue(), 480);
    EXPECT_TRUE(target.IsLocalFile.IsSet());
    EXPECT_EQ(target.Description.GetValue(), "a description");
    EXPECT_EQ(target.MediaBitrate.GetValue(), 128000);
    EXPECT_EQ(target.Name.GetSize(), 207);

    CDBTable empty;
    // A table without columns has nothing to copy and reports failure.
    EXPECT_FALSE(empty.CopyTo(target));
    // Records of other columns cannot take the values.
    CT_AlbumToFiles other;
    EXPECT_FALSE(source.CopyTo(other));
}

TEST(DBTable, RecordLocksAreReentrant)
{
    CT_AlbumToFiles source;
    CT_AlbumToFiles target;
    {
        // A row written as one: each field takes the record's lock again.
        const ScopedObjectLock sourceLock(&source);
        // With a lock that is not reentrant, this thread would wait for itself here.
        source.AlbumGUID.SetValue("A");
        source.FileGUID.SetValue("F");
        EXPECT_EQ(source.AlbumGUID.GetValue(), "A");
    }
    // CopyTo takes both records' locks itself, lowest address first; a
    // caller holding one of them could take them the other way round.
    EXPECT_TRUE(source.CopyTo(target));
    EXPECT_EQ(target.AlbumGUID.GetValue(), "A");
    EXPECT_EQ(target.FileGUID.GetValue(), "F");
}

namespace {

// Writes row number n into a file record as one: every value tells n.
void WriteFileRow(CT_FileInfo& record, int n)
{
    const std::string text = "row " + std::to_string(n);
    // Without this outer lock each value would still be written under its own, but a reader could
    // find the GUID of row 8 beside the name of row 7.
    const ScopedObjectLock row(&record);
    record.FileGUID.SetValue(text);
    record.Name.SetValue(text);
    record.Description.SetValue(text);
    record.Size.SetValue(n);
    record.ResX.SetValue(n);
}

// The row number when every value of the record tells the same one, else -1.
int ReadFileRow(const CT_FileInfo& record)
{
    const ScopedObjectLock row(&record);
    // ResX is the reference: when it is 7, the three texts have to be "row 7" and Size has to be
    // 7. A blank record gives -1, since its texts are empty and not "row 0".
    const std::string text = "row " + std::to_string(record.ResX.GetValue());
    const bool same = record.FileGUID.GetValue() == text && record.Name.GetValue() == text &&
                      record.Description.GetValue() == text && record.Size.GetValue() == record.ResX.GetValue();
    return same ? record.ResX.GetValue() : -1;
}

} // namespace

TEST(DBTable, RecordsAreReadWrittenAndCopiedFromManyThreads)
{
    constexpr int kRounds = 2000;
    CT_FileInfo shared;
    // Written before the threads start, because a reader that came first would count the blank
    // record as torn.
    WriteFileRow(shared, 0);
    CT_FileInfo first;
    CT_FileInfo second;
    // The pair starts as rows 1 and 2. The first copy to finish makes them equal, and which of the
    // two numbers survives depends on the thread that gets there first.
    WriteFileRow(first, 1);
    WriteFileRow(second, 2);
    std::atomic<int> tornRows{0};
    std::atomic<int> failedCopies{0};
    std::vector<std::thread> threads;

    // One record written and read (directly and through copies) at once:
    // the writer goes on until the reader has seen its rounds.
    std::atomic<bool> readerDone{false};
    std::atomic<int> lastWritten{0};
    threads.emplace_back([&] {
        // Runs for at least 2000 rows and then on until the reader is done, so the reader does not
        // end up looking at a record that has stopped changing.
        for (int n = 1; !readerDone || n <= kRounds; ++n) {
            WriteFileRow(shared, n);
            lastWritten = n;
        }
    });
    threads.emplace_back([&] {
        CT_FileInfo copy;
        for (int n = 0; n < kRounds; ++n) {
            failedCopies += shared.CopyTo(copy) ? 0 : 1;
            // The copy belongs to this thread, while the shared record may already have moved on
            // to a later row. The two numbers may differ; what counts is that each record is
            // whole.
            tornRows += ReadFileRow(copy) < 0 || ReadFileRow(shared) < 0;
        }
        readerDone = true;
    });
    // Two records copied into each other in both directions at once: the
    // pair of locks is always taken in the same order.
    threads.emplace_back([&] {
        // This thread copies first to second while the next copies second to first. If each locked
        // its source first, both could end up waiting for the other's lock.
        for (int n = 0; n < kRounds; ++n)
            failedCopies += first.CopyTo(second) ? 0 : 1;
    });
    threads.emplace_back([&] {
        for (int n = 0; n < kRounds; ++n)
            failedCopies += second.CopyTo(first) ? 0 : 1;
    });
    // Records of other tables, each on a thread of its own.
    threads.emplace_back([&] {
        CT_AlbumInfo album;
        for (int n = 0; n < kRounds; ++n) {
            album.AlbumName.SetValue(std::to_string(n));
            album.AlbumAccessCount.SetValue(n);
            tornRows += album.AlbumName.GetValue() != std::to_string(album.AlbumAccessCount.GetValue());
        }
    });
    threads.emplace_back([&] {
        CT_Watermark watermark;
        for (int n = 0; n < kRounds; ++n) {
            watermark.WatermarkWidthScale.SetValue(n);
            tornRows += watermark.WatermarkWidthScale.GetValue() != n;
            // rfind with position 0 tests for a prefix: the text has to begin with the right table
            // name while other threads use other tables.
            tornRows += watermark.GetCreateTableSQL().rfind("CREATE TABLE Watermark (", 0) != 0;
        }
    });
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(tornRows.load(), 0);
    EXPECT_EQ(failedCopies.load(), 0);
    // Read after the joins, so the record has to hold the last row the writer noted.
    EXPECT_EQ(ReadFileRow(shared), lastWritten.load());
    // Whichever copy ran last left the two alike, each a whole row.
    EXPECT_GT(ReadFileRow(first), 0);
    EXPECT_EQ(ReadFileRow(first), ReadFileRow(second));
}
