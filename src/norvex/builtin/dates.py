"""Dates and times of day: AbsoluteTime, DateList and DateString, in local time; a date is a
list {y, m, d, h, min, s} (later entries may be left out) or a number of seconds since the
start of 1900."""

import datetime

from norvex.core.atoms import Integer, Real, String
from norvex.core.builtin import Builtin
from norvex.core.list import ListExpression

_EPOCH = datetime.datetime(1900, 1, 1)

_DATE_MESSAGES = {"arg": "Argument `1` cannot be interpreted as a date or time input."}


def _moment(date) -> datetime.datetime | None:
    """The moment a date list or a number of seconds since 1900 names, or None."""
    if type(date) in (Integer, Real):
        try:
            return _EPOCH + datetime.timedelta(seconds=float(date.value))
        except OverflowError:
            return None
    if not date.has_form("System`List", 1, 2, 3, 4, 5, 6):
        return None
    fields = date.elements
    if not all(type(f) is Integer for f in fields[:5]) or not all(
        type(f) in (Integer, Real) for f in fields[5:]
    ):
        return None
    values = [f.value for f in fields] + [1, 1, 0, 0, 0][len(fields) - 1 :]
    year, month, day, hour, minute = values[:5]
    seconds = float(values[5])
    try:
        # months and days beyond their range carry over, as days do in a calendar
        start = datetime.datetime(year + (month - 1) // 12, (month - 1) % 12 + 1, 1)
        return start + datetime.timedelta(days=day - 1, hours=hour, minutes=minute, seconds=seconds)
    except (OverflowError, ValueError):
        return None


def _now() -> datetime.datetime:
    return datetime.datetime.now()


def _date_list(moment: datetime.datetime) -> ListExpression:
    seconds = moment.second + moment.microsecond / 1e6
    return ListExpression(
        *map(Integer, (moment.year, moment.month, moment.day, moment.hour, moment.minute)),
        Real(seconds),
    )


class _DateBuiltin(Builtin):
    """A builtin of the current moment, or of the moment a date names."""

    expected_args = (0, 1)
    messages = _DATE_MESSAGES

    def eval(self, evaluation):
        "%(name)s[]"
        return self.of(_now())

    def eval_date(self, date, evaluation):
        "%(name)s[date_]"
        moment = _moment(date)
        if moment is None:
            evaluation.message(self.get_name(), "arg", date)
            return None
        return self.of(moment)

    def of(self, moment: datetime.datetime):
        raise NotImplementedError


class AbsoluteTime(_DateBuiltin):
    """`AbsoluteTime[]`: the seconds since the start of 1900, now; `AbsoluteTime[date]` at
    date.

    >> AbsoluteTime[{2000, 1, 1}]
     = 3155673600
    """

    summary_text = "the number of seconds since the start of 1900"

    def of(self, moment: datetime.datetime):
        seconds = (moment - _EPOCH).total_seconds()
        return Integer(int(seconds)) if seconds == int(seconds) else Real(seconds)


class DateList(_DateBuiltin):
    """`DateList[]`: the date now, as {year, month, day, hour, minute, second};
    `DateList[date]` of a date list or a number of seconds since 1900.

    >> DateList[{2024, 2, 30}]
     = {2024, 3, 1, 0, 0, 0.}
    >> DateList[0]
     = {1900, 1, 1, 0, 0, 0.}
    """

    summary_text = "the date as a list"

    def of(self, moment: datetime.datetime):
        return _date_list(moment)


class DateString(_DateBuiltin):
    """`DateString[]`: the date and time now, as a string; `DateString[date]` of a date.

    >> DateString[{2024, 7, 4, 15, 30, 5}]
     = Thu 4 Jul 2024 15:30:05
    """

    summary_text = "the date as a string"

    def of(self, moment: datetime.datetime):
        return String(f"{moment:%a} {moment.day} {moment:%b} {moment.year} {moment:%H:%M:%S}")
