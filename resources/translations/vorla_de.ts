<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Main</name>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Choose a Folder</source>
        <translation>Ordner wählen</translation>
        <source>Delete</source>
        <translation>Löschen</translation>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Got It-2</source>
        <translation>Verstanden</translation>
    </message>
    <message>
        <source>Move these %d items to the trash?</source>
        <translation>Diese %d Objekte in den Papierkorb legen?</translation>
    </message>
    <message>
        <source>Move this photo to the trash?</source>
        <translation>Dieses Foto in den Papierkorb legen?</translation>
    </message>
    <message>
        <source>Move this video to the trash?</source>
        <translation>Dieses Video in den Papierkorb legen?</translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation>In den Papierkorb legen</translation>
    </message>
    <message>
        <source>No camera is available.</source>
        <translation>Keine Kamera verfügbar.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Saving in the chosen folder…</source>
        <translation>Im gewählten Ordner sichern …</translation>
    </message>
    <message>
        <source>Take Photo</source>
        <translation>Foto aufnehmen</translation>
    </message>
    <message>
        <source>The camera could not be started.</source>
        <translation>Die Kamera konnte nicht gestartet werden.</translation>
    </message>
    <message>
        <source>The file could not be saved in the chosen folder.</source>
        <translation>Die Datei konnte nicht im gewählten Ordner gesichert werden.</translation>
    </message>
    <message>
        <source>The photo could not be taken.</source>
        <translation>Das Foto konnte nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>This video cannot be played.</source>
        <translation>Dieses Video kann nicht abgespielt werden.</translation>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Select Items</source>
        <translation>Objekte auswählen</translation>
    </message>
    <message>
        <source>1 Photo Selected</source>
        <translation>1 Foto ausgewählt</translation>
    </message>
    <message>
        <source>1 Video Selected</source>
        <translation>1 Video ausgewählt</translation>
    </message>
    <message>
        <source>%d Photos Selected</source>
        <translation>%d Fotos ausgewählt</translation>
    </message>
    <message>
        <source>%d Videos Selected</source>
        <translation>%d Videos ausgewählt</translation>
    </message>
    <message>
        <source>%d Items Selected</source>
        <translation>%d Objekte ausgewählt</translation>
    </message>
    <message>
        <source>Do you want to delete this photo or remove it from this album?</source>
        <translation>Möchtest du dieses Foto löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete this video or remove it from this album?</source>
        <translation>Möchtest du dieses Video löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete these photos or remove them from this album?</source>
        <translation>Möchtest du diese Fotos löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete these videos or remove them from this album?</source>
        <translation>Möchtest du diese Videos löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete these objects or remove them from this album?</source>
        <translation>Möchtest du diese Objekte löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>This photo will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Dieses Foto wird aus diesem Album entfernt, bleibt aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>This video will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Dieses Video wird aus diesem Album entfernt, bleibt aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>These photos will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Diese Fotos werden aus diesem Album entfernt, bleiben aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>These videos will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Diese Videos werden aus diesem Album entfernt, bleiben aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>These items will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Diese Objekte werden aus diesem Album entfernt, bleiben aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Deselect All</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Select-Selection</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Similar Images</source>
        <translation>Ähnliche Bilder</translation>
    </message>
    <message>
        <source>Nearby Images</source>
        <translation>Bilder in der Nähe</translation>
    </message>
    <message>
        <source>Recently Searched</source>
        <translation>Zuletzt gesucht</translation>
    </message>
</context>
</TS>
