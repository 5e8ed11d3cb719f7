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
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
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
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Map</source>
        <translation>Karte</translation>
    </message>
    <message>
        <source>Map Background</source>
        <translation>Kartenhintergrund</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Fill Holes</source>
        <translation>Lücken füllen</translation>
    </message>
    <message>
        <source>Limit Zoom</source>
        <translation>Zoom begrenzen</translation>
    </message>
    <message>
        <source>Filter Button</source>
        <translation>Filterknopf</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Draw Background</source>
        <translation>Hintergrund zeichnen</translation>
    </message>
    <message>
        <source>Reset Map View</source>
        <translation>Kartenansicht zurücksetzen</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>Alben</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Sortierung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Newest First</source>
        <translation>Neueste zuerst</translation>
    </message>
    <message>
        <source>Oldest First</source>
        <translation>Älteste zuerst</translation>
    </message>
    <message>
        <source>Dates in Names First</source>
        <translation>Datum im Namen zuerst</translation>
    </message>
    <message>
        <source>Row Size</source>
        <translation>Zeilengröße</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Klein</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>Groß</translation>
    </message>
    <message>
        <source>Viewer</source>
        <translation>Bildansicht</translation>
    </message>
    <message>
        <source>Viewer Mode</source>
        <translation>Ansichtsmodus</translation>
    </message>
    <message>
        <source>Slideshow</source>
        <translation>Diashow</translation>
    </message>
    <message>
        <source>Full Screen When Zooming</source>
        <translation>Vollbild beim Zoomen</translation>
    </message>
    <message>
        <source>Disable Swipe Back</source>
        <translation>Zurückwischen deaktivieren</translation>
    </message>
    <message>
        <source>Show Image Sizes</source>
        <translation>Bildgrößen zeigen</translation>
    </message>
    <message>
        <source>Distances</source>
        <translation>Entfernungen</translation>
    </message>
    <message>
        <source>Metric</source>
        <translation>Metrisch</translation>
    </message>
    <message>
        <source>Imperial</source>
        <translation>Imperial</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Do Not Keep History</source>
        <translation>Verlauf nicht speichern</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Show Tutorial</source>
        <translation>Einführung zeigen</translation>
    </message>
    <message>
        <source>Reset All Messages</source>
        <translation>Alle Hinweise zurücksetzen</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Bewerten</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Hinweise</translation>
    </message>
    <message>
        <source>Photos lie on one map, similar images side by side.
Made with Qt, libheif, exiv2, FFmpeg, SQLite, XNNPACK and OpenBLAS.</source>
        <translation>Fotos liegen auf einer Karte, ähnliche Bilder nebeneinander.
Gebaut mit Qt, libheif, exiv2, FFmpeg, SQLite, XNNPACK und OpenBLAS.</translation>
    </message>
    <message>
        <source>High Resolution</source>
        <translation>Hohe Auflösung</translation>
    </message>
    <message>
        <source>Disable Horizon</source>
        <translation>Horizont deaktivieren</translation>
    </message>
    <message>
        <source>Limit Tilt Angle</source>
        <translation>Neigung begrenzen</translation>
    </message>
    <message>
        <source>Smooth Background</source>
        <translation>Hintergrund glätten</translation>
    </message>
    <message>
        <source>Disable Image Cache</source>
        <translation>Bildzwischenspeicher deaktivieren</translation>
    </message>
    <message>
        <source>Map Drawing</source>
        <translation>Kartendarstellung</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>Merkmale</translation>
    </message>
    <message>
        <source>Descriptor</source>
        <translation>Deskriptor</translation>
    </message>
    <message>
        <source>Classifier</source>
        <translation>Klassifikator</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Beide</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Sorting</source>
        <translation>Sortierverfahren</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>SSM1</source>
        <translation>SSM1</translation>
    </message>
    <message>
        <source>SSM2</source>
        <translation>SSM2</translation>
    </message>
    <message>
        <source>SSM3</source>
        <translation>SSM3</translation>
    </message>
    <message>
        <source>SSM4</source>
        <translation>SSM4</translation>
    </message>
    <message>
        <source>Weighting</source>
        <translation>Gewichtung</translation>
    </message>
    <message>
        <source>Reset Weighting</source>
        <translation>Gewichtung zurücksetzen</translation>
    </message>
    <message>
        <source>Recalculate Features</source>
        <translation>Merkmale neu berechnen</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Viewer Colours</source>
        <translation>Farben der Bildansicht</translation>
    </message>
    <message>
        <source>Clear all entries in history of viewed images?</source>
        <translation>Alle Einträge im Verlauf der angesehenen Bilder löschen?</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>All messages will be shown again.</source>
        <translation>Alle Hinweise werden wieder angezeigt.</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>PrivacyText.text</source>
        <translation>Vorla arbeitet nur auf Ihrem eigenen Rechner. Es liest die Fotos und Videos Ihres Fotoordners, berechnet, was es braucht, um sie auf der Karte anzuordnen, und bewahrt das in seinem Datenordner auf. Es sendet nichts an niemanden: kein Foto, keinen Ort, keine Statistik. Webseiten öffnen sich nur, wenn Sie einen Link wählen.</translation>
    </message>
    <message>
        <source>privacy/privacy.html</source>
        <translation>privacy/privacy_de.html</translation>
    </message>
</context>
</TS>
