/*
 * Fills a database with an invented school: settings, courses, operators, students with their
 * enrolments, payments, check-ins, leave and reminders, and people who have only asked.
 * fillDemoData raises the page cache, then runs one Generator and the pinyin fill inside a single
 * transaction. The generator first fixes the entry days of all students, then plans and writes
 * them one at a time; check-ins are set aside in memory and written last, sorted by time. All
 * random choices come from one seeded generator, so adding, dropping or moving a draw changes
 * everything generated after it.
 */
#include "demodata.h"

#include "data/passwords.h"
#include "data/schema.h"
#include "rules/students/pinyin.h"
#include "core/clock.h"
#include "core/money.h"

#include <QStringList>
#include <algorithm>
#include <initializer_list>
#include <random>
#include <vector>

namespace {

// Bounded draws are made from the raw 32-bit output: the standard
// distributions differ between libraries, and the same seed must give the
// same school everywhere.
class Rng {
public:
    explicit Rng(quint32 seed)
        : m_gen(seed)
    {
    }
    // lo..hi, both included
    int between(int lo, int hi)
    {
        // An empty or one-value range returns lo without using up a draw, so the number of draws
        // can depend on the arguments.
        if (hi <= lo)
            return lo;
        // Widened to 64 bits because hi - lo + 1 can reach 2^32, which fits neither int nor
        // quint32.
        const quint64 span = quint64(qint64(hi) - qint64(lo) + 1);
        // Scales the raw value to the span by taking the high half of the product. With lo 0 and
        // hi 99 the span is 100, and a raw value of 2^31 gives 50. The result stays below the
        // span, so hi is never exceeded.
        return int(qint64(lo) + qint64((quint64(m_gen()) * span) >> 32));
    }
    // chance(8) is true for the draws 0 to 7 out of 0 to 99, so 0 never succeeds and 100 always
    // does.
    bool chance(int percent) { return between(0, 99) < percent; }
    // Returns the position of a weight, chosen in proportion to its size. With {40, 35, 25} a draw
    // of 50 passes the 40, leaving 10, which is below 35, so the result is 1. A weight of 0 keeps
    // its position but is not chosen while another weight is positive.
    int weighted(std::initializer_list<int> weights)
    {
        int total = 0;
        for (int w : weights)
            total += w;
        int r = between(0, total - 1);
        int i = 0;
        for (int w : weights) {
            if (r < w)
                return i;
            r -= w;
            ++i;
        }
        // Reached when all weights are 0; the last position is returned then.
        return i - 1;
    }
    // The list must not be empty, since the draw would still yield index 0. The result refers into
    // the list and is valid as long as the list is unchanged.
    const QString& pick(const QStringList& list) { return list[between(0, int(list.size()) - 1)]; }
    // Takes one UTF-16 unit, so the strings passed in must hold only characters that need no
    // surrogate pair.
    QChar pickChar(const QString& chars) { return chars[between(0, int(chars.size()) - 1)]; }
    // Leading zeros are possible and wanted: the result is text of exactly n digits, not a number.
    QString digits(int n)
    {
        QString s;
        s.reserve(n);
        for (int i = 0; i < n; ++i)
            s.append(QChar(u'0' + between(0, 9)));
        return s;
    }

private:
    std::mt19937 m_gen;
};

QString utf8(const char* text) { return QString::fromUtf8(text); }
// Entries are cut at plain spaces, so no entry can contain one; phrases that need a pause use
// full-width punctuation instead.
QStringList words(const char* text) { return utf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The raw material for the random picks. Entries are drawn evenly unless the caller weights them,
// and none of these lists may become empty because Rng::pick needs at least one entry.
struct Lists {
    QString surnames = utf8(
        "王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程"
        "苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严武戴");
    QString boyChars = utf8("浩宇轩子涵博文杰俊泽睿晨宸一鹏磊强明辰航然铭乐凯哲峻阳思远嘉豪天瑞昊伟鑫志诚毅恒");
    QString girlChars = utf8("欣怡梓涵诗雨婷萱佳琪思雅静悦可馨妍彤语晴薇琳瑶婉若梦芸娜敏丽倩月露雪");
    QStringList districts = words("上城区 拱墅区 西湖区 滨江区 萧山区 余杭区 临平区 钱塘区");
    // Six digits each: idCardNumber relies on that length to reach its 17 digits. The area is
    // drawn separately from the district in the address, so the two need not agree.
    QStringList idAreas = words("330102 330105 330106 330108 330109 330110 330113 330114");
    QStringList roads = words("文三路 天目山路 庆春路 解放路 延安路 凤起路 体育场路 莫干山路 文一西路 江南大道 "
                              "滨盛路 市心路 学院路 古墩路 教工路 秋涛路 德胜路 湖墅南路 建国北路 之江路");
    QStringList estates = words("翠苑一区 嘉绿苑 文鼎苑 耀江文鼎 金都华府 星洲花园 阳光家园 锦绣江南 "
                                "万家花园 都市水乡 东方郡 青枫墅园 紫金港公寓 望江家园");
    QStringList mobilePrefixes = words("130 131 132 133 134 135 136 137 138 139 150 151 152 153 155 156 157 158 "
                                       "159 180 181 182 183 184 185 186 187 188 189");
    // writeStudent picks from these by six weights in this same order, so an entry added, removed
    // or moved here needs the same change there.
    QStringList routes = words("无 报纸 门头广告 互联网 服务介绍 其它");
    QStringList studentRemarks = words("家长接送 周末班 平时班 转介绍学员 老学员续报 对钢琴很感兴趣 "
                                       "准备参加考级 性格内向，需多鼓励 住得较远，注意天气变化 兄弟姐妹同在本校");
    QStringList leaveReasons = words("生病 感冒发烧 外出旅游 期末考试复习 家中有事 回老家探亲 学校组织活动 "
                                     "腿部受伤 陪同家长出差");
    QStringList prospectRemarks = words("咨询钢琴一对一课程 想报暑期奥数班 询问英语口语试听时间 家长咨询美术班学费 "
                                        "路过门店咨询 朋友介绍，想学书法 询问周末舞蹈班 电话咨询计算机课程");
    QStringList repayRemarks = words("补交欠费 还款 补交学费 结清欠款");
    QStringList refundRemarks = words("时间冲突 搬家 孩子不感兴趣 课程调整");
    QStringList onceTexts = words("通知家长参加期末汇报演出 提醒补交学费 电话回访试听效果 课程即将到期，询问是否续报 "
                                  "通知调课 提醒领取考级证书");
    QStringList dailyTexts = words("检查当天签到情况 提醒按时接送孩子 下课后与家长沟通");
    QStringList monthlyTexts = words("每月提醒缴纳材料费 月度学习情况反馈 每月电话回访");
    QStringList yearlyTexts = words("年度续费提醒 考级报名提醒 年终学习总结");
    QStringList studyLines = words("课上表现认真，进步明显。 基本功扎实，需加强课后练习。 注意力容易分散，需多提醒。 "
                                   "已能独立完成作品，可考虑参加比赛。 本月出勤正常，作业完成较好。 "
                                   "与同学相处融洽，积极发言。 建议家长督促每天练习半小时。");
};

// One course as sold and attended. The sale days limit when chooseCourse may offer it, while
// lastDay limits the check-ins, so a course can still be attended after its sale has ended.
struct Course {
    QString no, name;
    QDate start, end; // both null: no time limit
    // For a counted course this is the size of the package sold; writeStudent stores what is left
    // of it in the enrolment row.
    int sessions;     // 0: unlimited
    qint64 feeYuan;
    int hours;
    bool disabled;
    QString note;
    // Relative chances among the courses on sale on a given day, not percentages. A weight of 0
    // keeps the course from that age group, as with the olympiad maths for adults.
    int kidWeight, adultWeight;
    QDate firstSale, lastSale; // days it was offered for enrolment
    QDate lastDay;             // last day a check-in was accepted
};

// Builds the courses relative to today. They start out on sale from firstDay until yesterday and
// open to check-ins until yesterday; three of them are then given narrower dates. Those three are
// found by position, so the order of the rows matters.
std::vector<Course> catalogue(const QDate& today, const QDate& firstDay)
{
    struct Row {
        const char *no, *name;
        int sessions;
        qint64 fee;
        int hours;
        const char* note;
        int kid, adult;
    };
    const Row rows[] = {
        {"K01", "钢琴", 96, 6800, 96, "一对一授课，每次1课时", 14, 2},
        {"K02", "书法", 48, 1680, 48, "软笔、硬笔均可", 8, 4},
        {"K03", "美术", 48, 1980, 72, "含画材费", 12, 1},
        {"K04", "英语口语", 0, 3200, 80, "外教小班，不限次数", 10, 10},
        {"K05", "奥数", 24, 1500, 48, "暑期集训班", 6, 0},
        {"K06", "舞蹈", 0, 2400, 96, "中国舞、拉丁舞", 10, 2},
        {"K07", "围棋", 64, 2200, 64, "", 7, 1},
        {"K08", "计算机", 0, 1800, 60, "办公软件与编程入门", 4, 8},
        {"K09", "小提琴", 96, 7200, 96, "一对一授课", 5, 1},
        {"K10", "声乐", 48, 2600, 48, "", 4, 5},
        {"K11", "跆拳道", 0, 1600, 72, "含道服一套", 8, 1},
        {"K12", "作文", 32, 1280, 32, "已停开", 5, 0},
    };
    std::vector<Course> list;
    for (const Row& r : rows) {
        // clang-format off
        Course c{utf8(r.no), utf8(r.name), {}, {}, r.sessions, r.fee, r.hours, false, utf8(r.note), r.kid, r.adult,
                 firstDay, today.addDays(-1), today.addDays(-1)};
        // clang-format on
        list.push_back(c);
    }
    // English runs within a validity window that covers the whole history.
    Course& en = list[3];
    // The window runs from the first of a month to the last of a month. For a today of 2024-05-20
    // it is 2022-03-01 to 2024-11-30.
    const QDate s = today.addMonths(-26);
    en.start = QDate(s.year(), s.month(), 1);
    const QDate e = today.addMonths(6);
    en.end = QDate(e.year(), e.month(), e.daysInMonth());
    // If the history reaches back further than the 26 months, sales must wait for the window to
    // open.
    en.firstSale = std::max(en.firstSale, en.start);
    // The olympiad maths course is last summer's camp.
    Course& math = list[4];
    // Until the end of August the camp of the year before is used: 2024-08-31 gives 2023,
    // 2024-09-01 gives 2024. The camp is therefore over whatever today is.
    const int summer = today >= QDate(today.year(), 9, 1) ? today.year() : today.year() - 1;
    math.start = QDate(summer, 7, 1);
    math.end = QDate(summer, 8, 31);
    // Sold from 17 May to 17 August, so the last buyers still have two weeks of camp left. No
    // student enrols before the entry day, so a sale start before the history does no harm.
    math.firstSale = math.start.addDays(-45);
    math.lastSale = std::min(math.end.addDays(-14), today.addDays(-1));
    math.lastDay = std::min(math.end, today.addDays(-1));
    // Composition was dropped half a year ago.
    Course& comp = list[11];
    comp.disabled = true;
    // Attendance goes on for 30 days after the last sale, so late buyers can still use part of
    // their package. With a history shorter than 211 days the course is not sold at all.
    comp.lastDay = today.addDays(-181);
    comp.lastSale = today.addDays(-211);
    return list;
}

// Both start and end are days of leave; onLeave counts them in.
struct Leave {
    QDate entered, start, end;
    QString op, note;
};

// course is an index into the catalogue, not a course number. attend fills used and checkins
// together, with the check-ins in day order, so the last element is the latest visit. A refunded
// enrolment keeps its place here but gets no check-ins and no row in the database.
struct Enrolment {
    int course;
    QDateTime at;
    bool refunded = false;
    int used = 0;
    std::vector<QDateTime> checkins;
};

struct Payment {
    QDateTime at;
    // due is the price before the discount. The debt is not stored but worked out as due -
    // discount - received when the row is written, so a repayment has due 0 and thereby a negative
    // debt.
    qint64 due, discount, received; // cents
    QString op, note;
};

const QString kStudentSql = QStringLiteral(
    "insert into [学员基本信息] ([学员编号],[学员姓名],[入学时间],[移动电话],[固定电话],[学员生日],[学员性别],"
    "[学员状态],[报名途径],[证件类型],[证件号码],[联系地址],[备注信息],[学员照片]) "
    "values(:xybh,:xyxm,:rxsj,:yddh,:gddh,:xysr,:xyxb,:xyzt,:bmtj,:zjlx,:zjhm,:lxdz,:bzxx,:xyzp)");
const QString kEnrolSql = QStringLiteral(
    "insert into [学员课程] ([学员编号],[学员姓名],[课程编号],[课程名称],[报名时间],[学费],[课时],[开课时间],"
    "[结束时间],[有效次数],[备注]) values(:xybh,:xyxm,:kcbh,:kcmc,:bmsj,:xf,:ks,:kksj,:jssj,:yxcs,:bz)");
const QString kPaymentSql = QStringLiteral(
    "insert into [学员交费记录] ([学员编号],[学员姓名],[交费日期],[应付金额],[优惠金额],[实收金额],[欠费金额],"
    "[操作员],[备注]) values(:xybh,:xyxm,:jfrq,:yfje,:yhje,:ssje,:qfje,:czy,:bz)");
const QString kCheckinSql = QStringLiteral(
    "insert into [学员上课登记] ([学员编号],[学员姓名],[登记时间],[课程编号],[课程名称]) "
    "values(:xybh,:xyxm,:djsj,:kcbh,:kcmc)");
const QString kLeaveSql = QStringLiteral(
    "insert into [学员请假] ([学员编号],[学员姓名],[联系电话],[证件号码],[请假日期],[开始日期],[结束日期],[操作员],"
    "[备注]) values(:xybh,:xyxm,:lxdh,:zjhm,:qjrq,:ksrq,:jsrq,:czy,:bz)");
const QString kReminderSql = QStringLiteral(
    "insert into [事件提醒] ([学员编号],[学员姓名],[联系电话],[提醒类型],[提醒时间],[提醒内容]) "
    "values(:xybh,:xyxm,:lxdh,:txlx,:txsj,:txnr)");
const QString kStudySql = QStringLiteral("insert into [学员学习情况] ([学员编号],[学习情况]) values(:xybh,:xxqk)");

QVariant money(qint64 cents) { return QVariant::fromValue(Money::fromCents(cents)); }

// Check-in times are stored without a zone; UTC keeps every wall-clock
// time valid whatever the machine's daylight-saving rules.
QDateTime moment(const QDate& d, const QTime& t) { return QDateTime(d, t, Qt::UTC); }

// Builds 17 digits, from area, birth date and sequence, and adds the check character computed from
// them. The birth year must have four digits, or the weights below would meet the wrong places.
QString idCardNumber(Rng& rng, const Lists& l, const QDate& birth, bool male)
{
    QString s = rng.pick(l.idAreas) + birth.toString(QStringLiteral("yyyyMMdd"));
    // The last digit of the sequence carries the sex: odd for male, even for female. Draws of 12
    // and 3 give 120 + 6 + 1 = 127 for a male and 126 for a female.
    int seq = rng.between(0, 99) * 10 + rng.between(0, 4) * 2 + (male ? 1 : 0);
    // Padding to three digits keeps the length at 6 + 8 + 3 = 17, which the loop below depends on.
    s += QStringLiteral("%1").arg(seq, 3, 10, QLatin1Char('0'));
    static const int w[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (s[i].unicode() - u'0') * w[i];
    // The remainder selects the check character: a sum of 24 leaves 2, which gives X.
    s += QLatin1Char("10X98765432"[sum % 11]);
    return s;
}

// Holds the state of one fill. The planning data (courses, entry days, mean tenure) must exist
// before a student is written, and the names and check-ins collected per student are what
// writeCheckins works from. It keeps references to the database and the options, so both must
// outlive it.
class Generator {
public:
    Generator(Database& db, const DemoOptions& o, std::function<void(int)> progress)
        : m_db(db),
          m_o(o),
          m_rng(o.seed),
          m_progress(std::move(progress))
    {
        m_today = o.today.isValid() ? o.today : Clock::today();
        // At least one day of history, even for 0 or a negative option; planStudents applies the
        // same limit, so no entry day lies before this one.
        m_first = m_today.addDays(-std::max(1, o.historyDays));
        m_courses = catalogue(m_today, m_first.addDays(-1));
        // The superuser stands first and the demo operators follow. anOperator has one weight for
        // each of the three, and writeOperators relies on the positions.
        m_ops = QStringList{Schema::superuserName()} + demoOperators();
    }

    // The order matters: planStudents sets the mean tenure that writeStudent needs, and
    // writeStudent gathers the names and check-ins that writeCheckins needs. Writing the students
    // takes the progress to 80, the check-ins take it to 99.
    void run()
    {
        report(0);
        writeSchool();
        writeCourses();
        writeOperators();
        planStudents();
        for (int i = 0; i < int(m_students.size()); ++i) {
            writeStudent(i);
            report((i + 1) * 80 / int(m_students.size()));
        }
        writeCheckins();
        writeProspects();
        // This means that the rows are written; the pinyin fill in fillDemoData still follows.
        report(100);
    }

private:
    // What is decided for a student in advance: the entry day, and the last day on which check-ins
    // or new enrolments may happen.
    struct Base {
        QDate entry, activeEnd;
        bool graduated;
    };

    void report(int percent)
    {
        // Called for every student and check-in, but passes on only a changed percentage. An empty
        // callback is allowed.
        if (m_progress && percent != m_lastPercent) {
            m_lastPercent = percent;
            m_progress(percent);
        }
    }

    // The weights go by position in m_ops, superuser first, and their number must match its
    // length.
    const QString& anOperator() { return m_ops[m_rng.weighted({40, 35, 25})]; }

    QString mobile() { return m_rng.pick(m_l.mobilePrefixes) + m_rng.digits(8); }
    QString fixedLine() { return QStringLiteral("0571-8") + m_rng.digits(7); }
    QString address()
    {
        QString a = QStringLiteral("杭州市") + m_rng.pick(m_l.districts) + m_rng.pick(m_l.roads)
                    + QString::number(m_rng.between(1, 999)) + QStringLiteral("号");
        // Seven addresses in ten name an estate with building, entrance and room. The room number
        // joins floor and door: floor 12 and door 3 give 1203.
        if (m_rng.chance(70))
            a += m_rng.pick(m_l.estates) + QString::number(m_rng.between(1, 30)) + QStringLiteral("幢")
                 + QString::number(m_rng.between(1, 4)) + QStringLiteral("单元")
                 + QString::number(m_rng.between(1, 18) * 100 + m_rng.between(1, 4)) + QStringLiteral("室");
        return a;
    }
    // One surname character and one or two given-name characters, the second in three cases out of
    // four. Names are not checked for duplicates; the student number tells people apart.
    QString personName(bool male)
    {
        const QString& chars = male ? m_l.boyChars : m_l.girlChars;
        QString n(m_rng.pickChar(m_l.surnames));
        n += m_rng.pickChar(chars);
        if (m_rng.chance(75))
            n += m_rng.pickChar(chars);
        return n;
    }
    // Both hours are included with all their minutes, so daytime(9, 19) can be as late as
    // 19:59:59.
    QTime daytime(int hourLo, int hourHi)
    {
        return QTime(m_rng.between(hourLo, hourHi), m_rng.between(0, 59), m_rng.between(0, 59));
    }

    // The check-ins in the order a school's days write them: by time, ties
    // in student and course order, so the file holds a month together.
    void writeCheckins()
    {
        // The stable sort keeps equal times in the order they were collected, which is by student
        // index and then by enrolment.
        std::stable_sort(m_checkins.begin(), m_checkins.end(),
                         [](const Checkin& a, const Checkin& b) { return a.at < b.at; });
        // The parameter set is built once and only its values are replaced, because this loop runs
        // once per check-in.
        Params ck{{QStringLiteral("xybh"), QString()},
                  {QStringLiteral("xyxm"), QString()},
                  {QStringLiteral("djsj"), QVariant()},
                  {QStringLiteral("kcbh"), QString()},
                  {QStringLiteral("kcmc"), QString()}};
        const size_t n = m_checkins.size();
        for (size_t i = 0; i < n; ++i) {
            const Checkin& c = m_checkins[i];
            // Students are held by index from 0, while their numbers start at 1.
            ck[QStringLiteral("xybh")] = demoStudentNumber(c.student + 1);
            ck[QStringLiteral("xyxm")] = m_names[size_t(c.student)];
            ck[QStringLiteral("djsj")] = QDateTime::fromMSecsSinceEpoch(c.at, Qt::UTC);
            ck[QStringLiteral("kcbh")] = m_courses[size_t(c.course)].no;
            ck[QStringLiteral("kcmc")] = m_courses[size_t(c.course)].name;
            m_db.exec(kCheckinSql, ck);
            // The last row gives 80 + 19 = 99, which leaves 100 to run.
            report(80 + int((i + 1) * 19 / n));
        }
        m_checkins = {};
    }

    // Both statements are updates, so they take effect only on rows that already exist in these
    // two tables.
    void writeSchool()
    {
        m_db.exec(QStringLiteral("update [用户信息] set [联系地址]=:lxdz,[联系电话]=:lxdh,[邮政编码]=:yzbm,[Email]=:email"),
                  {{QStringLiteral("lxdz"), utf8("杭州市西湖区文三路259号昌地火炬大厦3楼")},
                   {QStringLiteral("lxdh"), QStringLiteral("0571-88276543")},
                   {QStringLiteral("yzbm"), QStringLiteral("310012")},
                   {QStringLiteral("email"), QStringLiteral("office@shuolan-edu.cn")}});
        // The numbers below are six zero-padded digits, as proposed for new students.
        m_db.exec(QStringLiteral("update [其它设置] set [自动编号]=1,[编号位数]=6"));
    }

    void writeCourses()
    {
        const QString sql = QStringLiteral(
            "insert into [课程设置] ([课程编号],[课程名称],[开课时间],[结束时间],[有效次数],[学费],[课时],[课程状态],"
            "[其它说明],[选中课程]) values(:kcbh,:kcmc,:kksj,:jssj,:yxcs,:xf,:ks,:kczt,:qtsm,:xzkc)");
        // A course without time limit gets null for both dates rather than an invalid date. The
        // fee is kept in yuan here and turned into cents for money().
        for (const Course& c : m_courses)
            m_db.exec(sql, {{QStringLiteral("kcbh"), c.no},
                            {QStringLiteral("kcmc"), c.name},
                            {QStringLiteral("kksj"), c.start.isValid() ? QVariant(c.start) : QVariant()},
                            {QStringLiteral("jssj"), c.end.isValid() ? QVariant(c.end) : QVariant()},
                            {QStringLiteral("yxcs"), c.sessions},
                            {QStringLiteral("xf"), money(c.feeYuan * 100)},
                            {QStringLiteral("ks"), c.hours},
                            {QStringLiteral("kczt"), c.disabled ? utf8("停用") : utf8("正常")},
                            {QStringLiteral("qtsm"), c.note},
                            {QStringLiteral("xzkc"), false}});
    }

    void writeOperators()
    {
        // 张敏 runs the desk and the statistics; 李娜 only the desk.
        const QStringList zhang = words("学员管理 统计报表 基本设置 前台业务 学员操作");
        const QStringList li = words("前台业务 学员操作");
        // Starts at 1 because position 0 is the superuser, for whom no account or rights are
        // written here.
        for (int k = 1; k < int(m_ops.size()); ++k) {
            const QString& name = m_ops[k];
            m_db.exec(QStringLiteral("insert into [操作人员] ([操作人员],[操作密码]) values(:czry,:czmm)"),
                      {{QStringLiteral("czry"), name}, {QStringLiteral("czmm"), Passwords::hash(m_o.operatorPassword)}});
            const QStringList& granted = k == 1 ? zhang : li;
            // Every function gets a row for each operator, also when it is refused. The right is
            // decided by the category (first) alone, so all functions of a category are granted or
            // refused together.
            for (const auto& f : Schema::functions())
                m_db.exec(QStringLiteral(
                              "insert into [工作人员操作权限] ([操作人员],[系统功能类别],[系统功能名称],[操作权限]) "
                              "values(:czry,:lb,:gnmc,:qx)"),
                          {{QStringLiteral("czry"), name},
                           {QStringLiteral("lb"), f.first},
                           {QStringLiteral("gnmc"), f.second},
                           {QStringLiteral("qx"), granted.contains(f.first)}});
        }
    }

    // Enrolment days first: numbers follow the order students came in.
    void planStudents()
    {
        const int n = std::max(0, m_o.students);
        std::vector<QDate> days(static_cast<size_t>(n));
        // Entry days lie between yesterday and historyDays ago, so nobody enters today.
        for (QDate& d : days)
            d = m_today.addDays(-m_rng.between(1, std::max(1, m_o.historyDays)));
        std::sort(days.begin(), days.end());
        qint64 tenureSum = 0;
        m_students.reserve(size_t(n));
        for (const QDate& d : days) {
            Base b{d, m_today.addDays(-1), false};
            // Graduates need an entry at least 270 days ago. For an entry 300 days ago latest is
            // 270, so the last active day falls 120 to 270 days after entry and at least 30 days
            // before today.
            const int latest = int(d.daysTo(m_today)) - 30;
            if (latest >= 240 && m_rng.chance(8)) {
                b.graduated = true;
                b.activeEnd = d.addDays(m_rng.between(120, latest));
            }
            tenureSum += std::max<qint64>(0, b.entry.daysTo(b.activeEnd));
            m_students.push_back(b);
        }
        // planCheckins divides by this mean, so it is kept at 1 or more, also with no students or
        // when all of them entered yesterday.
        m_meanTenure = std::max<qint64>(1, n ? tenureSum / n : 1);
    }

    // Draws among the courses on sale on day d that are not yet in taken, weighted by age group.
    // Returns a catalogue index, or -1 if nothing is on offer; callers must check for that.
    int chooseCourse(const QDate& d, bool adult, const std::vector<int>& taken)
    {
        int total = 0;
        // Excluded courses stay in the vector with weight 0, so positions here remain catalogue
        // indexes.
        std::vector<int> weight(m_courses.size(), 0);
        for (size_t c = 0; c < m_courses.size(); ++c) {
            const Course& k = m_courses[c];
            if (d < k.firstSale || d > k.lastSale || std::find(taken.begin(), taken.end(), int(c)) != taken.end())
                continue;
            weight[c] = adult ? k.adultWeight : k.kidWeight;
            total += weight[c];
        }
        if (total == 0)
            return -1;
        int r = m_rng.between(0, total - 1);
        for (size_t c = 0; c < weight.size(); ++c) {
            if (r < weight[c])
                return int(c);
            r -= weight[c];
        }
        return -1;
    }

    // Leaves may overlap or touch, so the whole list is searched.
    static bool onLeave(const std::vector<Leave>& leaves, const QDate& d)
    {
        for (const Leave& l : leaves)
            if (d >= l.start && d <= l.end)
                return true;
        return false;
    }

    // Writes one student and everything that hangs on the student except the check-ins, which are
    // added to m_checkins. Must be called for the indexes 0, 1, 2 and so on in order, because the
    // name is appended to m_names and later looked up by index.
    void writeStudent(int index)
    {
        const Base& b = m_students[size_t(index)];
        const QString no = demoStudentNumber(index + 1);
        const bool male = m_rng.chance(50);
        const bool adult = m_rng.chance(22);
        const QString name = personName(male);
        const int age = adult ? m_rng.between(18, 45) : m_rng.between(4, 15);
        // Going back less than a full year beyond the age makes the student exactly that age at
        // entry. For 10 years and an entry on 2024-05-10 the birth lies between 2013-05-11 and
        // 2014-05-10.
        const QDate birth = b.entry.addYears(-age).addDays(-m_rng.between(0, 364));
        // Affects only the stored birthday and the greeting reminder; an identity card number
        // still contains the birth date.
        const bool knowsBirthday = m_rng.chance(85);

        QString docType, docNo;
        // The choices are student card, identity card and other document. The 0 means that adults
        // do not get a student card.
        const int doc = adult ? m_rng.weighted({0, 85, 15}) : m_rng.weighted({75, 20, 5});
        if (doc == 0) {
            docType = utf8("学生证");
            docNo = QString::number(b.entry.year()) + m_rng.digits(6);
        } else if (doc == 1) {
            docType = utf8("身份证");
            docNo = idCardNumber(m_rng, m_l, birth, male);
        } else {
            docType = utf8("其它证件");
            docNo = QChar(m_rng.chance(50) ? u'E' : u'C') + m_rng.digits(8);
        }
        // The number may be left out while the document type stays filled in.
        if (m_rng.chance(5))
            docNo.clear();
        const QString mob = mobile();
        const QString fixed = m_rng.chance(30) ? fixedLine() : QString();
        const QString phones = mob + QStringLiteral("；") + fixed;
        const QString addr = m_rng.chance(92) ? address() : QString();
        const QString route = m_l.routes[m_rng.weighted({15, 10, 20, 25, 25, 5})];
        const QString remark = m_rng.chance(20) ? m_rng.pick(m_l.studentRemarks) : QString();

        m_db.exec(kStudentSql, {{QStringLiteral("xybh"), no},
                                {QStringLiteral("xyxm"), name},
                                {QStringLiteral("rxsj"), b.entry},
                                {QStringLiteral("yddh"), mob},
                                {QStringLiteral("gddh"), fixed},
                                {QStringLiteral("xysr"), knowsBirthday ? QVariant(birth) : QVariant()},
                                {QStringLiteral("xyxb"), male ? utf8("男") : utf8("女")},
                                {QStringLiteral("xyzt"), b.graduated ? utf8("已毕业") : utf8("正常")},
                                {QStringLiteral("bmtj"), route},
                                {QStringLiteral("zjlx"), docType},
                                {QStringLiteral("zjhm"), docNo},
                                {QStringLiteral("lxdz"), addr},
                                {QStringLiteral("bzxx"), remark},
                                {QStringLiteral("xyzp"), QString()}});

        // Leave, known before the check-ins so that none falls on a leave day.
        std::vector<Leave> leaves;
        const int tenure = int(b.entry.daysTo(b.activeEnd));
        // The tenure of more than 30 days also guarantees that the range for the start, day 7 to
        // the day before the last active day, is not empty.
        if (tenure > 30 && m_rng.chance(8)) {
            const int count = m_rng.between(1, 2);
            for (int k = 0; k < count; ++k) {
                Leave l;
                l.start = b.entry.addDays(m_rng.between(7, tenure - 1));
                l.end = l.start.addDays(m_rng.between(0, 13));
                // Leave is requested up to three days ahead, but not before the student's entry
                // day.
                l.entered = std::max(b.entry, l.start.addDays(-m_rng.between(0, 3)));
                l.op = anOperator();
                l.note = m_rng.pick(m_l.leaveReasons);
                leaves.push_back(l);
            }
        }
        // A leave that is running now: it starts today or up to five days ago and ends tomorrow or
        // later.
        if (!b.graduated && m_rng.chance(2)) {
            Leave l;
            l.start = m_today.addDays(-m_rng.between(0, 5));
            l.end = m_today.addDays(m_rng.between(1, 10));
            l.entered = std::max(b.entry, l.start.addDays(-m_rng.between(0, 3)));
            l.op = anOperator();
            l.note = m_rng.pick(m_l.leaveReasons);
            leaves.push_back(l);
        }
        std::stable_sort(leaves.begin(), leaves.end(), [](const Leave& x, const Leave& y) { return x.start < y.start; });

        // Enrolments: the first course(s) at registration, the rest added later,
        // each group paid in one payment.
        std::vector<Enrolment> enrols;
        std::vector<Payment> payments;
        std::vector<int> taken;
        // One, two or three courses are aimed at; fewer result when the active time runs out or no
        // course is on offer.
        const int wanted = 1 + m_rng.weighted({55, 30, 15});
        int made = 0;
        while (made < wanted) {
            QDate d = b.entry;
            if (made > 0) {
                d = b.entry.addDays(m_rng.between(20, 300));
                // A later course needs at least 14 active days ahead of it. The first one is
                // exempt, so that new students are enrolled too.
                if (d > b.activeEnd.addDays(-14))
                    break;
            }
            // Two courses at once happen only at registration; every later group is a single
            // course.
            const int groupSize = (made == 0 && wanted >= 2 && m_rng.chance(60)) ? 2 : 1;
            const QDateTime at = moment(d, daytime(9, 19));
            // Marks where this group begins in enrols, so that pay can tell how many courses it
            // covers.
            const size_t first = enrols.size();
            qint64 total = 0;
            QStringList names;
            for (int g = 0; g < groupSize; ++g) {
                const int c = chooseCourse(d, adult, taken);
                if (c < 0)
                    break;
                // A course stays in this list even if it is refunded afterwards, so it is not
                // chosen again for this student.
                taken.push_back(c);
                Enrolment e;
                e.course = c;
                e.at = at;
                enrols.push_back(e);
                total += m_courses[size_t(c)].feeYuan * 100;
                names << m_courses[size_t(c)].name;
            }
            // Counts the courses asked for, not those found. Otherwise a day without any course on
            // offer could keep the loop going.
            made += groupSize;
            if (names.isEmpty())
                continue;
            pay(payments, enrols, first, at, total, names, b, true);
        }

        // Must come before the sorting and the writing: it fills in the sessions used, and it may
        // append renewed packages together with their payments.
        planCheckins(enrols, payments, leaves, b, adult);
        std::stable_sort(enrols.begin(), enrols.end(),
                         [](const Enrolment& x, const Enrolment& y) { return x.at < y.at; });

        for (const Enrolment& e : enrols) {
            // A refunded course leaves its trace only in the payments.
            if (e.refunded)
                continue;
            const Course& c = m_courses[size_t(e.course)];
            // The session column holds what remains: 96 sold and 40 used give 56. For an unlimited
            // course it stays 0, whatever was used.
            m_db.exec(kEnrolSql, {{QStringLiteral("xybh"), no},
                                  {QStringLiteral("xyxm"), name},
                                  {QStringLiteral("kcbh"), c.no},
                                  {QStringLiteral("kcmc"), c.name},
                                  {QStringLiteral("bmsj"), e.at},
                                  {QStringLiteral("xf"), money(c.feeYuan * 100)},
                                  {QStringLiteral("ks"), c.hours},
                                  {QStringLiteral("kksj"), c.start.isValid() ? QVariant(c.start) : QVariant()},
                                  {QStringLiteral("jssj"), c.end.isValid() ? QVariant(c.end) : QVariant()},
                                  {QStringLiteral("yxcs"), c.sessions - (c.sessions ? e.used : 0)},
                                  {QStringLiteral("bz"), c.note}});
        }

        std::stable_sort(payments.begin(), payments.end(),
                         [](const Payment& a, const Payment& b) { return a.at < b.at; });
        Params p{{QStringLiteral("xybh"), no}, {QStringLiteral("xyxm"), name}};
        for (const Payment& pm : payments) {
            p[QStringLiteral("jfrq")] = pm.at;
            p[QStringLiteral("yfje")] = money(pm.due);
            p[QStringLiteral("yhje")] = money(pm.discount);
            p[QStringLiteral("ssje")] = money(pm.received);
            // The debts of a student add up over the rows. 1680 yuan due with 1380 received gives
            // 300, and the repayment of 300 gives 0 - 0 - 300 = -300, so the sum is back at 0.
            p[QStringLiteral("qfje")] = money(pm.due - pm.discount - pm.received);
            p[QStringLiteral("czy")] = pm.op;
            p[QStringLiteral("bz")] = pm.note;
            m_db.exec(kPaymentSql, p);
        }

        // Written after every student, in time order (writeCheckins).
        m_names.push_back(name);
        // Refunded enrolments add nothing here, since planCheckins gives them no check-ins.
        for (const Enrolment& e : enrols)
            for (const QDateTime& t : e.checkins)
                m_checkins.push_back({t.toMSecsSinceEpoch(), index, e.course});

        for (const Leave& l : leaves)
            m_db.exec(kLeaveSql, {{QStringLiteral("xybh"), no},
                                  {QStringLiteral("xyxm"), name},
                                  {QStringLiteral("lxdh"), phones},
                                  {QStringLiteral("zjhm"), docNo},
                                  {QStringLiteral("qjrq"), l.entered},
                                  {QStringLiteral("ksrq"), l.start},
                                  {QStringLiteral("jsrq"), l.end},
                                  {QStringLiteral("czy"), l.op},
                                  {QStringLiteral("bz"), l.note}});

        if (m_rng.chance(6)) {
            const int count = m_rng.between(1, 2);
            // An unknown birthday is passed as a null date, which rules out the birthday greeting.
            for (int k = 0; k < count; ++k)
                writeReminder(no, name, phones, knowsBirthday ? birth : QDate());
        }

        if (!enrols.empty() && m_rng.chance(10)) {
            const QString course = m_courses[size_t(enrols.front().course)].name;
            QStringList lines;
            QDate d = enrols.front().at.date();
            const int count = m_rng.between(1, 3);
            for (int k = 0; k < count; ++k) {
                // Each note is 20 to 90 days after the one before, so the lines are in date order
                // and the first date not in the past ends the list.
                d = d.addDays(m_rng.between(20, 90));
                if (d >= m_today)
                    break;
                lines << d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" ") + course + QStringLiteral("：")
                             + m_rng.pick(m_l.studyLines);
            }
            // All notes of a student go into one row, one per line; without any note no row is
            // written.
            if (!lines.isEmpty())
                m_db.exec(kStudySql,
                          {{QStringLiteral("xybh"), no}, {QStringLiteral("xxqk"), lines.join(QLatin1Char('\n'))}});
        }
    }

    // The course payment of one group, and what follows it: repayments of the
    // debt it left, or the refund of a course given up within days.
    void pay(std::vector<Payment>& payments, std::vector<Enrolment>& enrols, size_t first, const QDateTime& at,
             qint64 total, const QStringList& names, const Base& b, bool mayRefund)
    {
        // Amounts in this method are cents and the divisions are whole-number divisions, so the
        // order of the factors below decides the rounding.
        qint64 discount = 0;
        const int kind = m_rng.weighted({68, 12, 6, 4, 10});
        // A fixed 50, 100 or 200 yuan, limited to a fifth of the total. The cheapest course costs
        // 1280 yuan, a fifth of which is 256, so the limit matters only if cheaper courses are
        // added.
        if (kind == 1)
            discount = std::min<qint64>(total / 5, qint64(QList<int>{50, 100, 200}[m_rng.between(0, 2)]) * 100);
        else if (kind == 2)
            discount = total * 5 / 100;
        else if (kind == 3)
            discount = total * 2 / 100;
        else if (kind == 4)
            discount = total / 10 / 1000 * 1000;
        const qint64 due = total - discount;
        qint64 owed = 0;
        // The debt is 10 to 50 percent in whole hundreds of yuan, at least 100. Of 168000 cents,
        // 20 percent are 33600, rounded down to 30000. As due is 200 yuan or more, at least half
        // is paid at once.
        if (due >= 20000 && m_rng.chance(14))
            owed = std::max<qint64>(10000, due * m_rng.between(10, 50) / 100 / 10000 * 10000);
        QString note;
        if (m_rng.chance(60))
            note = QStringLiteral("交费课程：") + names.join(QStringLiteral("、"));
        if (owed)
            note = (note.isEmpty() ? QString() : note + QStringLiteral("，")) + QStringLiteral("欠费")
                   + Money::fromCents(owed).toShortString() + QStringLiteral("元");
        // The due field takes the total before the discount, unlike the local due, which is what
        // remains after it.
        payments.push_back({at, total, discount, due - owed, anOperator(), note});

        const QDate lastDay = m_today.addDays(-1);
        if (owed && m_rng.chance(65)) {
            QDateTime when = at.addDays(m_rng.between(7, 60));
            qint64 left = owed;
            // At most two repayments, none later than yesterday. They may come after a graduate's
            // last active day.
            for (int k = 0; k < 2 && left > 0 && when.date() <= lastDay; ++k) {
                qint64 r = left;
                // The first one may cover about half, rounded down to tens of yuan: 30000 cents
                // owed give 15000. Otherwise, and always the second time, the whole rest is paid.
                if (k == 0 && m_rng.chance(30))
                    r = std::max<qint64>(1000, left / 2 / 1000 * 1000);
                payments.push_back(
                    {moment(when.date(), daytime(9, 19)), 0, 0, r, anOperator(), m_rng.pick(m_l.repayRemarks)});
                left -= r;
                // Half of the time no second repayment follows, so part of a debt can stay open
                // for good.
                if (!m_rng.chance(50))
                    break;
                when = when.addDays(m_rng.between(7, 60));
            }
        }

        // Only a single course paid in full is refunded, in full.
        if (mayRefund && enrols.size() - first == 1 && discount == 0 && owed == 0 && !b.graduated && m_rng.chance(4)) {
            // The refund is dropped if its day would lie in the future or after the student's
            // active time.
            const QDate when = at.date().addDays(m_rng.between(3, 20));
            if (when <= std::min(lastDay, b.activeEnd)) {
                // Tells planCheckins and writeStudent to pass over this enrolment. The negative
                // payment below cancels the first one in full and leaves the debt at 0.
                enrols[first].refunded = true;
                payments.push_back({moment(when, daytime(9, 19)), -total, 0, -total, anOperator(),
                                    QStringLiteral("退报课程：") + names.first() + QStringLiteral("，")
                                        + m_rng.pick(m_l.refundRemarks)});
            }
        }
    }

    // Counts the days from..to, both included, without leave days. The result is 0 when to lies
    // before from, which happens for enrolments made at the very end.
    int freeDays(const QDate& from, const QDate& to, const std::vector<Leave>& leaves) const
    {
        int n = 0;
        for (QDate d = from; d <= to; d = d.addDays(1))
            if (!onLeave(leaves, d))
                ++n;
        return n;
    }

    // Selection sampling: each free day is taken with the chance still needed,
    // which gives need days in order, at most one a day.
    void attend(Enrolment& e, const QDate& from, const QDate& to, int free, int need, const std::vector<Leave>& leaves,
                bool adult)
    {
        // Set before need is counted down in the loop. free must be what freeDays returns for the
        // same days and leaves, and need must not exceed it; then exactly this many check-ins
        // result.
        e.used = need;
        e.checkins.reserve(size_t(need));
        int left = free;
        for (QDate d = from; d <= to && need > 0; d = d.addDays(1)) {
            if (onLeave(leaves, d))
                continue;
            // With 3 days left and 2 needed, a day is taken for 2 of 3 possible draws. Once as
            // many are needed as days are left, every draw succeeds, so the number is always
            // reached.
            if (m_rng.between(0, left - 1) < need) {
                const bool weekend = d.dayOfWeek() >= 6;
                // Saturday and Sunday visits fall in the daytime; on weekdays children come from
                // 16 o'clock and adults from 18.
                const QTime t = weekend ? daytime(8, 17) : (adult ? daytime(18, 20) : daytime(16, 20));
                e.checkins.push_back(moment(d, t));
                --need;
            }
            --left;
        }
    }

    // Spreads the student's check-ins over the enrolments by the days each
    // could be attended. Counted courses stop at the sessions sold and pass
    // the rest to unlimited ones; a student who used a package up may buy it
    // again, as long as the student keeps to three enrolments.
    void planCheckins(std::vector<Enrolment>& enrols, std::vector<Payment>& payments, const std::vector<Leave>& leaves,
                      const Base& b, bool adult)
    {
        // The days an enrolment can be attended. days stays 0 for a refunded one, which is how the
        // steps below leave it out.
        struct Span {
            QDate from, to;
            int days = 0;
        };
        std::vector<Span> spans(enrols.size());
        qint64 allDays = 0;
        int rows = 0;
        for (size_t k = 0; k < enrols.size(); ++k) {
            const Enrolment& e = enrols[k];
            if (e.refunded)
                continue;
            ++rows;
            const Course& c = m_courses[size_t(e.course)];
            Span& s = spans[k];
            // The first visit is the day after enrolment at the earliest, so no check-in comes
            // before its payment.
            s.from = e.at.date().addDays(1);
            if (c.start.isValid())
                s.from = std::max(s.from, c.start);
            s.to = std::min(b.activeEnd, c.lastDay);
            s.days = freeDays(s.from, s.to, leaves);
            allDays += s.days;
        }
        // A quarter more than the mean makes up for what the caps cut off
        // (short courses, packages used up), so the mean comes out near the aim.
        const int tenure = int(std::max<qint64>(0, b.entry.daysTo(b.activeEnd)));
        // The target is scaled by the student's tenure against the mean, a random factor of 0.6 to
        // 1.4, and 1.25. For 40 check-ins, tenure 200, mean 250 and a draw of 1000 it is 40 * 5 *
        // 200 * 1000 / (250 * 4000) = 40.
        const qint64 budget = qint64(std::max(0, m_o.checkinsPerStudent)) * 5 * tenure * m_rng.between(600, 1400)
                              / (m_meanTenure * 4000);
        if (allDays == 0 || budget == 0)
            return;

        std::vector<int> count(enrols.size(), 0);
        qint64 leftover = 0;
        std::vector<size_t> unlimited;
        for (size_t k = 0; k < enrols.size(); ++k) {
            if (spans[k].days == 0)
                continue;
            const Course& c = m_courses[size_t(enrols[k].course)];
            // Shares follow the attendable days: a budget of 40 over spans of 60 and 140 days
            // gives 12 and 28. What rounding down loses is not handed out again.
            const qint64 share = budget * spans[k].days / allDays;
            if (c.sessions) {
                // Three limits apply: the share, the sessions in the package, and one visit a day.
                count[k] = int(std::min<qint64>({share, c.sessions, spans[k].days}));
                leftover += share - count[k];
            } else {
                count[k] = int(std::min<qint64>(share, spans[k].days));
                unlimited.push_back(k);
            }
        }
        if (!unlimited.empty()) {
            // Divided evenly and rounded down; each course then takes no more than its free days
            // allow, so leftover cannot drop below 0.
            const qint64 each = leftover / qint64(unlimited.size());
            for (size_t k : unlimited) {
                const int more = int(std::min<qint64>(each, spans[k].days - count[k]));
                count[k] += more;
                leftover -= more;
            }
        }
        // spans and count cover only these enrolments; the renewals appended further down have no
        // entry in them.
        const size_t planned = enrols.size();
        for (size_t k = 0; k < planned; ++k)
            if (count[k])
                attend(enrols[k], spans[k].from, spans[k].to, spans[k].days, count[k], leaves, adult);

        // enrols grows inside this loop, so a renewed package that is used up can itself be
        // renewed, until three enrolments are reached. Refunded ones do not count towards rows.
        for (size_t k = 0; k < enrols.size() && leftover > 0 && rows < 3; ++k) {
            // A copy, not a reference, because the push_back below may move the elements of
            // enrols.
            const Enrolment e = enrols[k];
            const Course& c = m_courses[size_t(e.course)];
            if (!c.sessions || e.refunded || e.used < c.sessions || e.checkins.empty())
                continue;
            const QDate renewed = e.checkins.back().date().addDays(m_rng.between(1, 7));
            const QDate to = std::min(b.activeEnd, c.lastDay);
            // A renewal needs at least a week before the last possible day, and the course must
            // still be on sale.
            if (renewed > to.addDays(-7) || renewed > c.lastSale)
                continue;
            const QDate from = renewed.addDays(1);
            const int free = freeDays(from, to, leaves);
            const int need = int(std::min<qint64>({leftover, c.sessions, free}));
            if (need <= 0)
                continue;
            Enrolment again;
            again.course = e.course;
            again.at = moment(renewed, daytime(9, 19));
            // Filled before it is appended; its check-ins begin the day after the renewal and stay
            // within one new package.
            attend(again, from, to, free, need, leaves, adult);
            leftover -= need;
            ++rows;
            enrols.push_back(again);
            // No refund is allowed here, because the check-ins of the renewed package are already
            // planned.
            pay(payments, enrols, enrols.size() - 1, again.at, c.feeYuan * 100, {c.name}, b, false);
        }
    }

    // Writes one reminder. The time is stored as text whose form depends on the type: full date
    // and time for a single one, time only for daily, day and time for monthly, month-day and time
    // for yearly.
    void writeReminder(const QString& no, const QString& name, const QString& phones, const QDate& birthday)
    {
        // Times fall on quarter hours between 08:00 and 20:45, padded to two digits, such as
        // 09:45:00.
        const QString time = QStringLiteral("%1:%2:00")
                                 .arg(m_rng.between(8, 20), 2, 10, QLatin1Char('0'))
                                 .arg(m_rng.between(0, 3) * 15, 2, 10, QLatin1Char('0'));
        QString type, when, text;
        switch (m_rng.weighted({40, 15, 25, 20})) {
        case 0:
            type = utf8("一次性");
            // Up to 20 days back and 60 days ahead, so both past and coming reminders occur.
            when = m_today.addDays(m_rng.between(-20, 60)).toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
                   + time;
            text = m_rng.pick(m_l.onceTexts);
            break;
        case 1:
            type = utf8("每天");
            when = time;
            text = m_rng.pick(m_l.dailyTexts);
            break;
        case 2:
            type = utf8("每月");
            // Days stop at 28, so the reminder has its day in every month.
            when = QStringLiteral("%1 ").arg(m_rng.between(1, 28), 2, 10, QLatin1Char('0')) + time;
            text = m_rng.pick(m_l.monthlyTexts);
            break;
        default: {
            type = utf8("每年");
            const bool greet = birthday.isValid() && m_rng.chance(50);
            // The year serves only to pick a month and day. 2001 has 365 days, so all of them can
            // come up and 29 February cannot.
            const QDate md = greet ? birthday : QDate(2001, 1, 1).addDays(m_rng.between(0, 364));
            when = md.toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + time;
            text = greet ? utf8("学员生日，发送祝福短信") : m_rng.pick(m_l.yearlyTexts);
        }
        }
        m_db.exec(kReminderSql, {{QStringLiteral("xybh"), no},
                                 {QStringLiteral("xyxm"), name},
                                 {QStringLiteral("lxdh"), phones},
                                 {QStringLiteral("txlx"), type},
                                 {QStringLiteral("txsj"), when},
                                 {QStringLiteral("txnr"), text}});
    }

    void writeProspects()
    {
        // One for every 25 students, but at least 5: 2000 students give 80.
        const int n = std::max(5, m_o.students / 25);
        std::vector<int> ago(static_cast<size_t>(n));
        for (int& a : ago)
            a = m_rng.between(0, 90);
        // Largest distance first, so the rows are written from the oldest date to the newest.
        std::sort(ago.begin(), ago.end(), std::greater<int>());
        const QString sql = QStringLiteral("insert into [意向学员] ([学员姓名],[联系电话],[联系地址],[增加日期],[备注信息]) "
                                           "values(:xyxm,:lxdh,:lxdz,:zjrq,:bzxx)");
        for (int a : ago) {
            const bool male = m_rng.chance(50);
            const QString name = personName(male);
            const QString phone = mobile();
            const QString addr = m_rng.chance(70) ? address() : QString();
            m_db.exec(sql, {{QStringLiteral("xyxm"), name},
                            {QStringLiteral("lxdh"), phone},
                            {QStringLiteral("lxdz"), addr},
                            {QStringLiteral("zjrq"), m_today.addDays(-a)},
                            {QStringLiteral("bzxx"), m_rng.pick(m_l.prospectRemarks)}});
        }
    }

    Database& m_db;
    const DemoOptions& m_o;
    Rng m_rng;
    std::function<void(int)> m_progress;
    // Starts outside 0 to 100 so that the first report(0) gets through.
    int m_lastPercent = -1;
    Lists m_l;
    QDate m_today, m_first;
    std::vector<Course> m_courses;
    QStringList m_ops;
    std::vector<Base> m_students;
    // Holds indexes instead of texts, since the check-ins of all students are in memory at once;
    // writeCheckins looks up names and course numbers.
    struct Checkin {
        qint64 at; // ms since the epoch, UTC
        int student, course;
    };
    std::vector<Checkin> m_checkins;
    QStringList m_names; // by student index
    qint64 m_meanTenure = 1;
};

} // namespace

// 7 becomes 000007. Numbers over 999999 come out longer, not cut. The width must agree with the
// six digits that writeSchool sets.
QString demoStudentNumber(int n) { return QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0')); }

// The order counts: writeOperators gives the first name the wider rights, and anOperator weights
// the names by position.
QStringList demoOperators() { return {QStringLiteral("张敏"), QStringLiteral("李娜")}; }

void fillDemoData(Database& db, const DemoOptions& o, std::function<void(int percent)> progress)
{
    // A large page cache while filling: the check-in indexes are written all over.
    const qint64 cache = db.scalar(QStringLiteral("pragma cache_size")).toLongLong();
    // A negative value is a size in KiB, here 256 MiB. The old value was read first so that it can
    // be put back.
    db.exec(QStringLiteral("pragma cache_size=-262144"));
    try {
        db.transaction([&] {
            // The callback is moved into the generator, so this body can use it for one run only.
            Generator g(db, o, std::move(progress));
            g.run();
            // The search boxes find the students by pinyin too.
            Pinyin::fillAll(db);
        });
    } catch (...) {
        // The old cache size is restored on failure as well, before the exception goes on to the
        // caller.
        db.exec(QStringLiteral("pragma cache_size=%1").arg(cache));
        throw;
    }
    db.exec(QStringLiteral("pragma cache_size=%1").arg(cache));
}
