"""Definitions of symbols: attributes and the lists of rules attached to each symbol."""

from norvex.core.attributes import A_NO_ATTRIBUTES


class Definition:
    """What is defined for one symbol."""

    def __init__(self, name: str, attributes: int = A_NO_ATTRIBUTES):
        self.name = name
        self.attributes = attributes
        self.ownvalues: list = []
        self.downvalues: list = []
        self.upvalues: list = []
        self.formatvalues: dict = {}
        self.defaultvalues: list = []
        self.messages: dict = {}
        self.options: dict = {}


class Definitions:
    """All symbol definitions of one session."""

    def __init__(self):
        self._definitions: dict[str, Definition] = {}

    def get_definition(self, name: str) -> Definition:
        definition = self._definitions.get(name)
        if definition is None:
            definition = self._definitions[name] = Definition(name)
        return definition

    def get_attributes(self, name: str) -> int:
        definition = self._definitions.get(name)
        return definition.attributes if definition is not None else A_NO_ATTRIBUTES

    def get_message(self, name: str, tag: str):
        definition = self._definitions.get(name)
        return definition.messages.get(tag) if definition is not None else None
