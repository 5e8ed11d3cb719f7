<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Main</name>
    <message>
        <source>Got It-2</source>
        <translation>Got It</translation>
    </message>
    <message>
        <source>Select-Selection</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>The current result will de added to the set of selected items.</source>
        <translation>The current result will be added to the set of selected items.</translation>
    </message>
    <message>
        <source>people-singular</source>
        <translation>person</translation>
    </message>
</context>
</TS>
