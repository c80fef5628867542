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

const std::array<const char16_t*, 12> kCities = {u"北京", u"上海", u"广州", u"深圳",
                                                 u"杭州", u"成都", u"武汉", u"南京",
                                                 u"苏州", u"西安", u"重庆", u"天津"};
const std::array<const char16_t*, 16> kTradeNames = {
    u"华信", u"宏达", u"金源", u"瑞丰", u"恒通", u"鼎盛", u"新锐", u"博远",
    u"天成", u"众合", u"长青", u"星辰", u"汇智", u"联创", u"盛世", u"海川"};
const std::array<const char16_t*, 6> kCompanyKinds = {
    u"科技有限公司", u"贸易有限公司", u"实业有限公司", u"网络科技", u"商贸行", u"工作室"};
const std::array<const char16_t*, 8> kEnglishNames = {
    u"Acme Trading", u"Blue Harbor", u"Northwind",  u"Sunrise Tech",
    u"Greenfield",   u"Pacific Rim", u"Summit Co.", u"Orient Star"};
const std::array<const char16_t*, 20> kSurnames = {u"王", u"李", u"张", u"刘", u"陈", u"杨", u"黄",
                                                   u"赵", u"吴", u"周", u"徐", u"孙", u"马", u"朱",
                                                   u"胡", u"郭", u"何", u"高", u"林", u"罗"};
const std::array<const char16_t*, 16> kGiven = {u"伟", u"芳",   u"娜",   u"敏",  u"静", u"丽",
                                                u"强", u"磊",   u"洋",   u"勇",  u"艳", u"杰",
                                                u"军", u"建国", u"晓明", u"海燕"};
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
const std::array<const char16_t*, 5> kLevels = {u"★", u"★★", u"★★★", u"★★★★", u"★★★★★"};
const std::array<const char16_t*, 10> kRemarkParts = {
    u"客户对价格比较敏感，", u"下周再联系。",
    u"已发送报价单",         u"需要安排上门演示；",
    u"Follow up next week.", u"对方负责人出差中",
    u"合同在走审批流程。",   u"\r\n",
    u"预算约 50 万元，",     u"Interested in the annual plan."};

// Mostly the three statuses, some placeholders and typed texts.
QString type(quint64 r) {
    const quint64 p = r % 100;
    if (p < 40) return QStringLiteral("未成交");
    if (p < 70) return QStringLiteral("跟进中");
    if (p < 90) return QStringLiteral("已成交");
    if (p < 95) return QStringLiteral("客户类型");
    return QStringLiteral("暂缓");
}

QString phone(quint64 r) {
    switch (r % 3) {
        case 0:
            return QStringLiteral("13%1").arg(r % 1000000000ULL, 9, 10, QChar(u'0'));
        case 1:
            return QStringLiteral("0%1-%2")
                .arg(10 + (r >> 8) % 90)
                .arg(r % 100000000ULL, 8, 10, QChar(u'0'));
        default:
            return QStringLiteral("user%1@example.com").arg(r % 100000);
    }
}

}  // namespace

QStringList customerRecord(qint64 i) {
    const quint64 r = mix(static_cast<quint64>(i));
    const quint64 s = mix(r);
    QString name;
    if (r % 10 < 8)
        name = pick(kCities, r >> 4) + pick(kTradeNames, r >> 8) + pick(kCompanyKinds, r >> 12);
    else
        name = pick(kEnglishNames, r >> 4) + QStringLiteral(" %1").arg((r >> 8) % 1000);
    const QString linkman = (s % 10 < 9) ? pick(kSurnames, s >> 4) + pick(kGiven, s >> 9)
                                         : pick(kEnglishPeople, s >> 4);
    QString remark;
    const int parts = static_cast<int>((s >> 20) % 6);
    for (int k = 0; k < parts; ++k) remark += pick(kRemarkParts, mix(s + k));
    const QString editTime = QStringLiteral("2023-%1-%2 %3:%4:%5")
                                 .arg(1 + (r >> 16) % 12, 2, 10, QChar(u'0'))
                                 .arg(1 + (r >> 20) % 28, 2, 10, QChar(u'0'))
                                 .arg((r >> 24) % 24, 2, 10, QChar(u'0'))
                                 .arg((r >> 29) % 60, 2, 10, QChar(u'0'))
                                 .arg((r >> 35) % 60, 2, 10, QChar(u'0'));
    return {name,
            linkman,
            phone(mix(s)),
            pick(kPositions, r >> 40),
            pick(kChannels, r >> 44),
            type(s >> 30),
            pick(kEnterprises, r >> 48),
            pick(kIndustries, r >> 52),
            editTime,
            pick(kLevels, r >> 56),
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
