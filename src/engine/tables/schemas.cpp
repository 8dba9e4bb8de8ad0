/*
 * Builds the schemas of the analyser's tables, each returned as a fresh TableSchema value. Fields
 * are listed in the order of the matching enum in schemas.h, because the later assignments index
 * s.fields by those enum constants. The two summary tables share one builder. logSchema and
 * httpSchema mark their tables Result, the summary builder marks Summary, and the resolver, filter
 * and price schemas keep the default Kept role but are persistent, with a file name and their
 * first index made current.
 */
#include "schemas.h"

namespace vdx {
namespace {

// Sets only name, type, label and size; every other FieldDef member keeps its default (visible,
// not required, width 0, Align::Default). With an empty label, title() falls back to the name.
FieldDef fieldOf(std::string name, FieldType type, std::string label = {}, int size = 0) {
    FieldDef f;
    f.name = std::move(name);
    f.type = type;
    f.label = std::move(label);
    f.size = size;
    return f;
}

// mSrc and mDst differ only in the table name, the first field's name and label, and the index
// name, so their field order must follow SumField.
TableSchema summarySchema(const char* tableName, const char* ipField, const char* ipLabel,
                          const char* indexName) {
    TableSchema s;
    s.name = tableName;
    s.role = TableRole::Summary;
    s.fields = {
        fieldOf(ipField, FieldType::Int64, ipLabel),   fieldOf("SRecv", FieldType::Int64, "Принято"),
        fieldOf("SSent", FieldType::Int64, "Послано"), fieldOf("Count", FieldType::Int32, "# зап."),
        fieldOf("LastDay", FieldType::Date),           fieldOf("Summ", FieldType::Int64, "Сумма"),
        fieldOf("CountDay", FieldType::Int32, "Дн."),
    };
    // The three Int64 totals share width and pattern; Count below gets the pattern but keeps width
    // 0.
    for (int f : {int(SumField::SRecv), int(SumField::SSent), int(SumField::Summ)}) {
        s.fields[size_t(f)].width = 10;
        s.fields[size_t(f)].pattern = "#,###";
    }
    s.fields[SumField::Count].pattern = "#,###";
    s.fields[SumField::CountDay].width = 6;
    s.fields[SumField::IP].align = Align::Left;
    // One non-unique index on the address field; currentIndex stays -1, so the schema names no
    // current index.
    s.indexes = {{indexName, {SumField::IP}, false}};
    return s;
}

} // namespace

TableSchema logSchema() {
    TableSchema s;
    s.name = "mLog";
    s.role = TableRole::Result;
    // Order must match LogField: inserting a field here means adding it to the enum at the same
    // place, or the assignments below touch the wrong fields.
    s.fields = {
        fieldOf("Time", FieldType::DateTime, "Время"),  fieldOf("Dst_IP", FieldType::Int64, "IP назначения"),
        fieldOf("Dst_port", FieldType::Port, "Порт"),   fieldOf("Src_IP", FieldType::Int64, "IP источника"),
        fieldOf("Src_port", FieldType::Port, "Порт"),   fieldOf("Proto", FieldType::Text, "Протокол", 5),
        fieldOf("Recv", FieldType::Int64, "Принято"),   fieldOf("Send", FieldType::Int64, "Послано"),
        fieldOf("Dst_MAC", FieldType::Text, "MAC", 15), fieldOf("Src_MAC", FieldType::Text, "MAC", 15),
        fieldOf("TOS", FieldType::Text, "", 6),         fieldOf("Date", FieldType::Date),
    };
    // A calculated field gets a column of Kind::None in TableColumns, so nothing is ever stored
    // for Date.
    s.fields[LogField::Date].calculated = true;
    s.fields[LogField::Dst_IP].align = Align::Left;
    s.fields[LogField::Src_IP].align = Align::Left;
    s.fields[LogField::Proto].align = Align::Right;
    s.fields[LogField::Time].align = Align::Right;
    s.indexes = {{"dstIPIndex", {LogField::Dst_IP}, false}, {"srcIPIndex", {LogField::Src_IP}, false}};
    return s;
}

TableSchema httpSchema() {
    TableSchema s;
    s.name = "mHttp";
    s.role = TableRole::Result;
    s.fields = {
        fieldOf("Time", FieldType::DateTime, "Время"),
        fieldOf("ID", FieldType::Int32),
        fieldOf("tHttp", FieldType::Int32, "Тип http запроса"),
        fieldOf("tcHttp", FieldType::Int32, "Завершение"),
        fieldOf("mHttp", FieldType::Text, "Метод http запроса", 10),
        fieldOf("HostName", FieldType::Text, "Имя хоста http", 31),
        fieldOf("SrcIP", FieldType::Int64, "IP источника"),
        fieldOf("SrcPort", FieldType::Port, "Порт"),
        fieldOf("DstIP", FieldType::Int64, "IP назначения"),
        fieldOf("DstPort", FieldType::Port, "Порт"),
        fieldOf("Recv", FieldType::Int64, "Принято"),
        fieldOf("Send", FieldType::Int64, "Послано"),
    };
    // Only this Time field carries a display pattern; mLog's Time has none and is rendered
    // plainly.
    s.fields[HttpField::Time].pattern = "dd/mm/yyyy hh:nn:ss";
    s.fields[HttpField::ID].width = 3;
    s.fields[HttpField::tHttp].width = 4;
    s.fields[HttpField::tHttp].align = Align::Left;
    s.fields[HttpField::tcHttp].width = 4;
    s.fields[HttpField::tcHttp].align = Align::Left;
    s.fields[HttpField::mHttp].width = 3;
    s.fields[HttpField::SrcIP].align = Align::Left;
    s.fields[HttpField::DstIP].align = Align::Left;
    s.indexes = {{"dstIP_Index", {HttpField::DstIP}, false}};
    return s;
}

TableSchema srcSchema() {
    return summarySchema("mSrc", "SrcIP", "IP источника", "srcIPIndex");
}
TableSchema dstSchema() {
    return summarySchema("mDst", "DstIP", "IP назначения", "DstIPIndex");
}

TableSchema resolvSchema() {
    TableSchema s;
    s.name = "mResolv";
    s.persistent = true;
    // Persistent, with currentIndex 0 below so IPIndex orders the table from the start.
    s.fileName = "data/resolv.cs";
    s.fields = {
        fieldOf("IP", FieldType::Int64),
        fieldOf("HostName", FieldType::Text, "Имя хоста", 31),
        fieldOf("fromHttp", FieldType::Bool),
        fieldOf("IP_", FieldType::Text, "IP адрес", 15),
    };
    s.fields[ResolvField::IP].align = Align::Left;
    s.fields[ResolvField::HostName].required = true;
    s.fields[ResolvField::IP_].fixedLength = true;
    s.fields[ResolvField::IP_].width = 15;
    s.fields[ResolvField::IP_].editMask = "999\\.999\\.999\\.999;1;_";
    s.indexes = {{"IPIndex", {ResolvField::IP}, false}};
    s.currentIndex = 0;
    return s;
}

TableSchema filterSchema() {
    TableSchema s;
    s.name = "mFilter";
    s.persistent = true;
    s.fileName = "data/filters.cs";
    s.fields = {
        fieldOf("Name", FieldType::Text, "Название", 63),
        fieldOf("Mask", FieldType::Text, "", 63),
        fieldOf("Path", FieldType::Text, "Локальный путь", 127),
        fieldOf("DB", FieldType::Text, "", 127),
        fieldOf("HostMask", FieldType::Text, "", 63),
        fieldOf("HostPath", FieldType::Text, "", 127),
        fieldOf("HostDB", FieldType::Text, "", 127),
        fieldOf("rPath", FieldType::Text, "Удаленный каталог", 127),
        fieldOf("ID", FieldType::Int32),
        fieldOf("Traf", FieldType::Int32, "Тип"),
        fieldOf("Curr", FieldType::Text, "", 4),
    };
    // ID is hidden from display yet is the key of the only unique index among these schemas, so
    // stored filters may not share an ID while index upkeep is on.
    s.fields[FilterField::ID].visible = false;
    s.fields[FilterField::Curr].width = 4;
    s.indexes = {{"mFilterID_Index", {FilterField::ID}, true}};
    s.currentIndex = 0;
    return s;
}

TableSchema priceSchema() {
    TableSchema s;
    s.name = "mPrice";
    s.persistent = true;
    s.fileName = "data/price.cs";
    s.fields = {
        fieldOf("IDFilter", FieldType::Int32),
        fieldOf("BPer", FieldType::Time, "С"),
        fieldOf("EPer", FieldType::Time, "До"),
        fieldOf("Price", FieldType::Double, "Стоимость 1 Мб"),
    };
    // Both period bounds are Time fields and share alignment, width and pattern.
    for (int f : {int(PriceField::BPer), int(PriceField::EPer)}) {
        s.fields[size_t(f)].align = Align::Right;
        s.fields[size_t(f)].width = 10;
        s.fields[size_t(f)].pattern = "hh:nn";
    }
    s.fields[PriceField::Price].width = 12;
    // A two-field index, current from the start: rows order by IDFilter, then by BPer, so seekKey
    // with one key finds a filter's earliest period.
    s.indexes = {{"mPriceIDIndex", {PriceField::IDFilter, PriceField::BPer}, false}};
    s.currentIndex = 0;
    return s;
}

} // namespace vdx
