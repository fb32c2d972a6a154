"""The C++ helper layer's argument parsing and class building, through the probe module."""

import abc
import inspect
import pickle
import sys
import types

import _norvex_probe as probe
import pytest


class IndexOnly:
    def __index__(self):
        return 7


class IntOnly:
    def __int__(self):
        return 8


@pytest.mark.parametrize(
    ("count", "parsed"),
    [(None, None), (3, 3), (True, 1), (2.9, 2), (-2.9, -2), (IndexOnly(), 7), (IntOnly(), 8)],
)
def test_int_or_none_accepts_numbers(count, parsed):
    result = probe.parse(1, count)
    assert result[1] == parsed and type(result[1]) is type(parsed)


@pytest.mark.parametrize(
    ("kwargs", "message"),
    [
        ({"count": "3"}, "Argument 'count' has incorrect type (expected int, got str)"),
        ({"count": [1]}, "Argument 'count' has incorrect type (expected int, got list)"),
        ({"options": None}, "Argument 'options' has incorrect type (expected dict, got NoneType)"),
        (
            {"options": type("D", (dict,), {})()},
            "Argument 'options' has incorrect type (expected dict, got D)",
        ),
        ({"text": b"x"}, "Argument 'text' has incorrect type (expected str, got bytes)"),
        (
            {"text": type("S", (str,), {})("x")},
            "Argument 'text' has incorrect type (expected str, got S)",
        ),
    ],
)
def test_declared_types_are_enforced(kwargs, message):
    with pytest.raises(TypeError) as raised:
        probe.parse(1, **kwargs)
    assert str(raised.value) == message


def test_parameters_by_position_or_keyword_with_defaults():
    assert probe.parse(1) == (1, None, None, None, True)
    assert probe.parse(1, 2, {"k": 1}, "t", 0) == (1, 2, {"k": 1}, "t", False)
    assert probe.parse(flag=[], text="t", a=5) == (5, None, None, "t", False)


@pytest.mark.parametrize(
    ("args", "kwargs", "message"),
    [
        ((), {}, "parse() missing required argument 'a' (pos 1)"),
        ((1, 2, {}, "t", 1, 6), {}, "parse() takes at most 5 positional arguments (6 given)"),
        ((1,), {"other": 2}, "parse() got an unexpected keyword argument 'other'"),
        ((1,), {"a": 2}, "argument for parse() given by name ('a') and position (1)"),
    ],
)
def test_call_shape_errors(args, kwargs, message):
    with pytest.raises(TypeError) as raised:
        probe.parse(*args, **kwargs)
    assert str(raised.value) == message


def test_a_failing_truth_test_passes_out():
    class NoTruth:
        def __bool__(self):
            raise ValueError("no truth")

    with pytest.raises(ValueError, match="no truth"):
        probe.parse(1, flag=NoTruth())


class Base:
    def init(self, value):
        self.base_saw = value


@pytest.fixture
def sample():
    module = types.ModuleType("probe_classes")
    sys.modules["probe_classes"] = module
    cls = probe.build_sample("Sample", "Sample", "probe_classes", (Base, abc.ABC), "A sample.")
    module.Sample = cls
    yield cls
    del sys.modules["probe_classes"]


def test_class_is_an_ordinary_class_of_the_most_derived_metaclass(sample):
    assert type(sample) is abc.ABCMeta
    assert sample.__bases__ == (Base, abc.ABC)
    assert (sample.__name__, sample.__qualname__, sample.__module__) == (
        "Sample",
        "Sample",
        "probe_classes",
    )
    assert sample.__doc__ == "A sample."
    assert sample.answer == 42
    assert list(vars(sample))[:4] == ["__module__", "__doc__", "answer", "__new__"]


def test_metaclass_conflict_is_reported():
    class OtherMeta(type):
        pass

    with pytest.raises(TypeError, match="metaclass conflict"):
        probe.build_sample("C", "C", "m", (abc.ABC, OtherMeta("O", (), {})), None)


def test_methods_signatures_and_documentation(sample):
    item = sample()
    assert item.made_by is None  # set by the C++ __new__
    assert item.echo(1) == (item, 1, None)
    assert item.echo(1, b=2) == (item, 1, 2)
    assert sample.echo(item, a=3) == (item, 3, None)
    assert str(inspect.signature(sample.echo)) == "(self, /, a, b=None)"
    assert str(inspect.signature(item.echo)) == "(a, b=None)"
    assert sample.echo.__doc__ == "Echo[a_, b_.]"
    assert sample.init.__doc__ is None
    assert sample.echo.__qualname__ == "Sample.echo"
    assert sample.echo.__name__ == "echo"
    assert item.me is item
    assert type(vars(sample)["me"]) is property
    assert sample.me.__doc__ == "the instance itself"
    assert sample.which() is sample and item.which() is sample
    with pytest.raises(AttributeError):
        item.me = 1


def test_method_call_errors(sample):
    with pytest.raises(TypeError, match=r"Sample.echo\(\) needs an argument"):
        sample.echo()
    with pytest.raises(TypeError, match="missing required argument 'a'"):
        sample().echo()


def test_super_calls_follow_the_mro_of_the_instance(sample):
    class Sub(sample):
        def init(self, value):
            self.sub_saw = value
            super().init(value + 1)

    item = Sub()
    item.init(1)
    assert (item.sub_saw, item.value, item.base_saw) == (1, 2, 2)
    assert item.made_by is None


def test_instances_pickle_by_reference_to_their_class(sample):
    item = sample()
    item.init(5)
    copy = pickle.loads(pickle.dumps(item))
    assert type(copy) is sample and copy.value == 5
    assert pickle.loads(pickle.dumps(sample.echo)) is sample.echo
    bound = pickle.loads(pickle.dumps(item.echo))
    assert bound(1) == (bound.__self__, 1, None)


def test_every_module_shares_one_method_descriptor_type():
    from norvex.builtin.arithmetic import Re
    from norvex.builtin.patterns.basic import Blank
    from norvex.builtin.patterns.defaults import Optional
    from norvex.core.rules import BaseRule

    kinds = {
        type(vars(cls)[name])
        for cls, name in [(Blank, "match"), (Optional, "match"), (BaseRule, "apply"), (Re, "eval")]
    }
    assert len(kinds) == 1
    (kind,) = kinds
    assert kind.__name__ == "native_method"
    with pytest.raises(TypeError):
        kind()
