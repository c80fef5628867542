#include "CustomerData.h"

#include <array>

#include "Connection.h"
#include "Schema.h"
#include "SchemaUpdate.h"
#include "SearchIndex.h"

namespace corvane::bench {

namespace {

// splitmix64: a cheap, well-mixed number for each record and field.
quint64 mix(quint64 x) {
    x += 0x9e3779b97f4a7c15ULL;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

template <size_t N>
QString pick(const std::array<const char16_t*, N>& items, quint64 r) {
    return QString::fromUtf16(items[r % N]);
}

// Names are built from parts the way real company names are: city, trade
// name, industry word, company form ("杭州青禾茶叶商行"). Record i takes the
// combination number i * kNameStride modulo their count: a stride prime to
// the count visits every combination once, so a million names are all
// different and neighbouring records share nothing.
const std::array<const char16_t*, 40> kCities = {
    u"北京", u"上海", u"广州", u"深圳", u"杭州",   u"成都", u"武汉",   u"南京", u"苏州", u"西安",
    u"重庆", u"天津", u"长沙", u"郑州", u"青岛",   u"宁波", u"厦门",   u"福州", u"合肥", u"济南",
    u"昆明", u"南宁", u"沈阳", u"大连", u"哈尔滨", u"长春", u"石家庄", u"太原", u"南昌", u"贵阳",
    u"兰州", u"温州", u"无锡", u"佛山", u"东莞",   u"泉州", u"绍兴",   u"嘉兴", u"金华", u"台州"};
// Trade names: two characters, each from its own list (polyphonic ones
// included: 长, 重, 乐, 行).
const std::array<const char16_t*, 48> kTradeFirst = {
    u"青", u"华", u"金", u"瑞", u"恒", u"鼎", u"新", u"博", u"天", u"众", u"长", u"星",
    u"汇", u"联", u"盛", u"海", u"明", u"东", u"宏", u"万", u"永", u"嘉", u"隆", u"弘",
    u"安", u"德", u"信", u"泰", u"康", u"富", u"荣", u"昌", u"和", u"正", u"中", u"凯",
    u"重", u"乐", u"宝", u"润", u"晟", u"卓", u"远", u"翔", u"志", u"源", u"佳", u"锦"};
const std::array<const char16_t*, 48> kTradeSecond = {
    u"禾", u"达", u"源", u"丰", u"通", u"盛", u"锐", u"远", u"成", u"合", u"青", u"辰",
    u"智", u"创", u"世", u"川", u"珠", u"方", u"图", u"邦", u"利", u"诚", u"泽", u"晖",
    u"鑫", u"耀", u"峰", u"宇", u"恒", u"祥", u"瑞", u"航", u"森", u"林", u"阳", u"光",
    u"行", u"乐", u"华", u"美", u"润", u"科", u"信", u"德", u"达", u"鸿", u"洋", u"旺"};
// Ten industry slots: nine words, of which the first is the common one a
// tenth of the names share, and one slot without a word.
const std::array<const char16_t*, 9> kIndustryWords = {u"贸易", u"茶叶", u"电子", u"机械", u"建材",
                                                       u"服饰", u"食品", u"物流", u"家居"};
const std::array<const char16_t*, 8> kCompanyForms = {u"有限公司", u"商行",        u"有限责任公司",
                                                      u"经营部",   u"工作室",      u"股份有限公司",
                                                      u"门市部",   u"科技有限公司"};
constexpr quint64 kNameCombinations = 40ULL * 48 * 48 * 10 * 8;  // 7,372,800
constexpr quint64 kNameStride = 2654435761ULL;                   // odd, not a multiple of 3 or 5

// Latin names for one record in twenty: distinct by their number.
const std::array<const char16_t*, 8> kEnglishNames = {
    u"Acme Trading", u"Blue Harbor", u"Northwind",  u"Sunrise Tech",
    u"Greenfield",   u"Pacific Rim", u"Summit Co.", u"Orient Star"};

// About 100,000 contacts: a surname and a one- or two-character given name.
const std::array<const char16_t*, 50> kSurnames = {
    u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄", u"赵", u"吴", u"周", u"徐", u"孙", u"马",
    u"朱", u"胡", u"郭", u"何", u"高", u"林", u"罗", u"郑", u"梁", u"谢", u"宋", u"唐", u"许",
    u"韩", u"冯", u"邓", u"曹", u"彭", u"曾", u"肖", u"田", u"董", u"袁", u"潘", u"于", u"蒋",
    u"蔡", u"余", u"杜", u"叶", u"程", u"苏", u"魏", u"吕", u"丁", u"任", u"沈"};
const std::array<const char16_t*, 45> kGiven = {
    u"伟", u"芳", u"娜", u"敏", u"静", u"丽", u"强", u"磊", u"洋", u"勇", u"艳", u"杰",
    u"军", u"建", u"明", u"海", u"燕", u"秀", u"英", u"华", u"玉", u"兰", u"平", u"刚",
    u"桂", u"志", u"红", u"文", u"辉", u"鹏", u"涛", u"超", u"波", u"斌", u"宇", u"浩",
    u"凯", u"晓", u"婷", u"雪", u"琳", u"俊", u"峰", u"颖", u"佳"};
constexpr quint64 kContacts = 100000;
const std::array<const char16_t*, 8> kEnglishPeople = {u"John Smith", u"Mary Chen", u"Tom Lee",
                                                       u"Anna Wang",  u"David Liu", u"Lucy Zhao",
                                                       u"Mike Brown", u"Sara Jones"};
const std::array<const char16_t*, 8> kPositions = {u"老板",   u"董事长", u"总经理",   u"负责人",
                                                   u"业务员", u"技术员", u"销售顾问", u"职位"};
const std::array<const char16_t*, 6> kChannels = {u"电话营销", u"搜索引擎", u"朋友介绍",
                                                  u"其他来源", u"自然登门", u"客户渠道"};
const std::array<const char16_t*, 5> kEnterprises = {u"民营企业", u"国营企业", u"外资企业",
                                                     u"政府机关", u"企业类别"};
const std::array<const char16_t*, 6> kIndustries = {u"互联网", u"金融", u"医院",
                                                    u"房地产", u"其他", u"行业类别"};
const std::array<const char16_t*, 12> kRemarkParts = {
    u"客户对价格比较敏感，", u"下周再联系。",
    u"已发送报价单",         u"需要安排上门演示；",
    u"Follow up next week.", u"对方负责人出差中",
    u"合同在走审批流程。",   u"\r\n",
    u"预算约 50 万元，",     u"Interested in the annual plan.",
    u"老客户介绍，",         u"年底前要定下供货商。"};
const std::array<const char16_t*, 12> kAreaCodes = {u"010",  u"021", u"020", u"0755",
                                                    u"0571", u"028", u"027", u"025",
                                                    u"0512", u"029", u"023", u"022"};

// Statuses as a small firm's list holds them: most not closed, a few
// placeholders and words of the owner's own.
QString type(quint64 r) {
    const quint64 p = r % 100;
    if (p < 45) return QStringLiteral("未成交");
    if (p < 75) return QStringLiteral("跟进中");
    if (p < 92) return QStringLiteral("已成交");
    if (p < 96) return QStringLiteral("客户类型");
    return QStringLiteral("暂缓");
}

// Levels: few customers are rated high.
QString level(quint64 r) {
    const quint64 p = r % 100;
    if (p < 35) return QStringLiteral("★");
    if (p < 65) return QStringLiteral("★★");
    if (p < 85) return QStringLiteral("★★★");
    if (p < 95) return QStringLiteral("★★★★");
    return QStringLiteral("★★★★★");
}

QString companyName(qint64 i, quint64 r) {
    if (r % 20 == 0) return pick(kEnglishNames, r >> 8) + QStringLiteral(" %1").arg(i);
    quint64 n = (static_cast<quint64>(i) * kNameStride) % kNameCombinations;
    const quint64 form = n % 8;
    n /= 8;
    const quint64 industry = n % 10;
    n /= 10;
    const quint64 second = n % 48;
    n /= 48;
    const quint64 first = n % 48;
    n /= 48;
    const quint64 city = n % 40;
    const QString name =
        pick(kCities, city) + pick(kTradeFirst, first) + pick(kTradeSecond, second);
    // One industry slot in ten has no word at all ("杭州青禾商行").
    if (industry == kIndustryWords.size()) return name + pick(kCompanyForms, form);
    return name + pick(kIndustryWords, industry) + pick(kCompanyForms, form);
}

QString contactPerson(quint64 s) {
    if (s % 25 == 0) return pick(kEnglishPeople, s >> 4);
    const quint64 k = (s >> 8) % kContacts;
    const quint64 surname = k % 50;
    const quint64 given = k / 50;  // < 2000: one character, or two
    if (given < 45) return pick(kSurnames, surname) + pick(kGiven, given);
    return pick(kSurnames, surname) + pick(kGiven, given % 45) + pick(kGiven, (given / 45) % 45);
}

// Distinct for every record: the record's number is part of the digits.
QString phone(qint64 i, quint64 r) {
    const quint64 n = static_cast<quint64>(i);
    switch (r % 6) {
        case 0:
        case 1:
        case 2:  // mobile
            return QStringLiteral("1%1%2")
                .arg(QStringList{QStringLiteral("38"), QStringLiteral("39"), QStringLiteral("58"),
                                 QStringLiteral("86")}[(r >> 8) % 4])
                .arg(n, 8, 10, QChar(u'0'));
        case 3:  // landline with its area code
            return pick(kAreaCodes, r >> 8) +
                   QStringLiteral("-8%1").arg(n % 10000000ULL, 7, 10, QChar(u'0')) +
                   (n >= 10000000ULL ? QStringLiteral("-%1").arg(n / 10000000ULL) : QString());
        case 4:  // the area code without its leading zero, as a spreadsheet keeps it
            return pick(kAreaCodes, r >> 8).mid(1) +
                   QStringLiteral("6%1").arg(n, 7, 10, QChar(u'0'));
        default:
            return QStringLiteral("user%1@example.com").arg(n);
    }
}

}  // namespace

QStringList customerRecord(qint64 i) {
    const quint64 r = mix(static_cast<quint64>(i));
    const quint64 s = mix(r);
    QString remark;
    const int parts = static_cast<int>((s >> 20) % 8);  // none up to a paragraph
    for (int k = 0; k < parts; ++k) remark += pick(kRemarkParts, mix(s + k));
    const QString editTime = QStringLiteral("2023-%1-%2 %3:%4:%5")
                                 .arg(1 + (r >> 16) % 12, 2, 10, QChar(u'0'))
                                 .arg(1 + (r >> 20) % 28, 2, 10, QChar(u'0'))
                                 .arg((r >> 24) % 24, 2, 10, QChar(u'0'))
                                 .arg((r >> 29) % 60, 2, 10, QChar(u'0'))
                                 .arg((r >> 35) % 60, 2, 10, QChar(u'0'));
    return {companyName(i, r),
            contactPerson(s),
            phone(i, mix(s)),
            pick(kPositions, r >> 40),
            pick(kChannels, r >> 44),
            type(s >> 30),
            pick(kEnterprises, r >> 48),
            pick(kIndustries, r >> 52),
            editTime,
            level(r >> 56),
            remark};
}

void createCustomers(Connection& connection, qint64 count) {
    connection.execSQL(schema::kCreateCustomerTable);
    connection.execSQL(schema::kCreateAdminTable);
    connection.execSQL(QStringLiteral("BEGIN"));
    {
        Statement insert(connection,
                         QStringLiteral("INSERT INTO MyTable(客户名称, 联系人, 联系方式, 职位, "
                                        "客户渠道, 类型, 企业类别, 行业类别, 编辑时间, 级别, 备注) "
                                        "VALUES(?,?,?,?,?,?,?,?,?,?,?)"));
        for (qint64 i = 0; i < count; ++i) {
            insert.bindTexts(customerRecord(i));
            while (insert.step()) {
            }
            insert.reset();
        }
    }
    connection.execSQL(QStringLiteral("COMMIT"));
}

void completeProgramFile(Connection& connection) {
    for (const QString& sql : schema::customerIndexes()) connection.execSQL(sql);
    schema::bringUpToDate(connection);
    if (search::indexState(connection) != search::IndexState::Current)
        search::buildIndex(connection);
}

}  // namespace corvane::bench
