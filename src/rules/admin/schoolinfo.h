#pragma once
// The single row of 用户信息: the school's particulars.
#include <QString>

struct SchoolInfo {
    QString name, address, phone, postcode, email;
};
SchoolInfo readSchoolInfo();
void saveSchoolInfo(const SchoolInfo& s);
