// UTC instants to and from Python datetimes, for the expiry calendar and
// the listing rule.
#include <Python.h>
// datetime.h defines this file's own PyDateTimeAPI pointer: a borrowed
// pointer into the datetime module's C API capsule, which lives as long as
// the interpreter. It is set once at import (import_datetime), before any
// class that converts instants exists, and is used only here.
#include <datetime.h>

#include <chrono>
#include <cstdint>

#include "specs.h"
#include "submodules.h"

namespace zol::py {

namespace {

// The microseconds an Instant (signed 64-bit nanoseconds) can hold:
// 1677-09-21T00:12:43.145225Z to 2262-04-11T23:47:16.854775Z. Results are
// held to the same range as arguments, so any datetime returned here can be
// passed back.
constexpr std::int64_t kMaxMicros = INT64_MAX / 1000;

template <class Rep>
bool handled(std::chrono::duration<Rep, std::micro> since_epoch) {
  return since_epoch.count() <= kMaxMicros && since_epoch.count() >= -kMaxMicros;
}

constexpr const char* kOutsideInstants =
    "datetime outside the instants this module handles (1677-09-21 to 2262-04-11 UTC)";

}  // namespace

void import_datetime() {
  PyDateTime_IMPORT;
  if (PyDateTimeAPI == nullptr) throw_python_error();
}

Converted<specs::Instant> Converter<specs::Instant>::from_py(PyObject* obj) {
  if (!PyDateTime_Check(obj)) return std::unexpected(wrong_type(obj, kTypeName));
  PyObject* tzinfo = PyDateTime_DATE_GET_TZINFO(obj);  // borrowed
  if (tzinfo == Py_None) {
    return std::unexpected(ConvertError{PyExc_TypeError, "expected a datetime with non-None tzinfo"});
  }
  // timezone(timedelta(0)) equals timezone.utc; a zone that merely has a
  // zero offset today (zoneinfo's "UTC", say) does not.
  const int is_utc = PyObject_RichCompareBool(tzinfo, PyDateTime_TimeZone_UTC, Py_EQ);
  if (is_utc < 0) return std::unexpected(pending_failure());
  if (is_utc == 0) {
    return std::unexpected(ConvertError{PyExc_ValueError, "expected datetime.timezone.utc"});
  }
  using namespace std::chrono;
  const year_month_day date{year(PyDateTime_GET_YEAR(obj)),
                            month(unsigned(PyDateTime_GET_MONTH(obj))),
                            day(unsigned(PyDateTime_GET_DAY(obj)))};
  // Years 1..9999 in microseconds stay far inside 64 bits.
  const microseconds micros = sys_days(date).time_since_epoch() +
                              hours(PyDateTime_DATE_GET_HOUR(obj)) +
                              minutes(PyDateTime_DATE_GET_MINUTE(obj)) +
                              seconds(PyDateTime_DATE_GET_SECOND(obj)) +
                              microseconds(PyDateTime_DATE_GET_MICROSECOND(obj));
  if (!handled(micros)) return std::unexpected(ConvertError{PyExc_OverflowError, kOutsideInstants});
  return specs::Instant(duration_cast<nanoseconds>(micros));
}

Ref Converter<specs::Instant>::to_py(specs::Instant instant) {
  using namespace std::chrono;
  // floor, not truncation toward zero: an instant before 1970 keeps the
  // microsecond it falls in.
  const sys_time<microseconds> micros = floor<microseconds>(instant);
  const sys_days date = floor<days>(micros);
  const year_month_day ymd(date);
  const hh_mm_ss<microseconds> time(micros - date);
  return check(Ref::steal(PyDateTimeAPI->DateTime_FromDateAndTime(
      int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())),
      int(time.hours().count()), int(time.minutes().count()), int(time.seconds().count()),
      int(time.subseconds().count()), PyDateTime_TimeZone_UTC, PyDateTimeAPI->DateTimeType)));
}

Ref Converter<specs::WideInstant>::to_py(specs::WideInstant instant) {
  // The same floor as for an Instant, in a count wide enough for any year.
  using WideMicroseconds = std::chrono::duration<Int128, std::micro>;
  if (!handled(std::chrono::floor<WideMicroseconds>(instant.time_since_epoch()))) {
    raise(PyExc_OverflowError, kOutsideInstants);
  }
  return Converter<specs::Instant>::to_py(*specs::to_instant(instant));
}

}  // namespace zol::py
