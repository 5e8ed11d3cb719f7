<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>LibraryProcessor</name>
    <message>
        <source>
%d minutes remaining</source>
        <translation>
Noch %d Minuten</translation>
    </message>
    <message>
        <source>
%d seconds remaining</source>
        <translation>
Noch %d Sekunden</translation>
    </message>
    <message>
        <source>
1 minute remaining</source>
        <translation>
Noch 1 Minute</translation>
    </message>
    <message>
        <source>Map Update</source>
        <translation>Kartenaktualisierung</translation>
    </message>
    <message>
        <source>Processing %d/%d images...</source>
        <translation>%d/%d Bilder werden verarbeitet …</translation>
    </message>
    <message>
        <source>Processing images...</source>
        <translation>Bilder werden verarbeitet …</translation>
    </message>
    <message>
        <source>Some images could not be read</source>
        <translation>Einige Bilder konnten nicht gelesen werden</translation>
    </message>
    <message>
        <source>Vorla arranges all your images in a visually sorted map. To do so, it analyzes each image once. This is done locally without any data transfer to any server.

Some images could not be read: their files are missing, unreadable or damaged. Vorla tries them again the next time it starts.</source>
        <translation>Vorla ordnet alle deine Bilder auf einer nach Aussehen sortierten Karte an. Dazu analysiert es jedes Bild einmal. Das geschieht auf deinem Rechner, ohne dass Daten an einen Server gehen.

Einige Bilder konnten nicht gelesen werden: ihre Dateien fehlen, sind nicht lesbar oder beschädigt. Vorla versucht es beim nächsten Start erneut.</translation>
    </message>
</context>
<context>
    <name>Main</name>
    <message>
        <source>
Show image in:
</source>
        <translation>
Bild anzeigen in:
</translation>
    </message>
    <message>
        <source>
Vorla arranges all your images in a visually sorted map. To do so, it analyzes each image once. This is done locally without any data transfer to any server.

When you start Vorla next time, only new and modified images will be analyzed.</source>
        <translation>
Vorla ordnet alle deine Bilder auf einer nach Aussehen sortierten Karte an. Dazu analysiert es jedes Bild einmal. Das geschieht auf deinem Rechner, ohne dass Daten an einen Server gehen.

Beim nächsten Start von Vorla werden nur neue und geänderte Bilder analysiert.</translation>
    </message>
    <message>
        <source>%1 km</source>
        <translation>%1 km</translation>
    </message>
    <message>
        <source>%1 m</source>
        <translation>%1 m</translation>
    </message>
    <message>
        <source>%1°</source>
        <translation>%1°</translation>
    </message>
    <message>
        <source>%1°E</source>
        <translation>%1°O</translation>
    </message>
    <message>
        <source>%1°N</source>
        <translation>%1°N</translation>
    </message>
    <message>
        <source>%1°S</source>
        <translation>%1°S</translation>
    </message>
    <message>
        <source>%1°W</source>
        <translation>%1°W</translation>
    </message>
    <message>
        <source>%d Items Selected</source>
        <translation>%d Objekte ausgewählt</translation>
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
        <source>1 Photo Selected</source>
        <translation>1 Foto ausgewählt</translation>
    </message>
    <message>
        <source>1 Video Selected</source>
        <translation>1 Video ausgewählt</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Access to Images Denied</source>
        <translation>Zugriff auf Bilder verweigert</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Hinzufügen</translation>
    </message>
    <message>
        <source>Add to Album</source>
        <translation>Zum Album hinzufügen</translation>
    </message>
    <message>
        <source>Albums</source>
        <translation>Alben</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>All messages will be shown again.</source>
        <translation>Alle Hinweise werden wieder angezeigt.</translation>
    </message>
    <message>
        <source>An album "%@" could not be created.</source>
        <translation>Das Album „%@“ konnte nicht erstellt werden.</translation>
    </message>
    <message>
        <source>An album "%@" does already exist. Please enter a different name.</source>
        <translation>Ein Album „%@“ gibt es schon. Bitte einen anderen Namen eingeben.</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Arranging %d images...</source>
        <translation>%d Bilder werden angeordnet …</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <source>Black</source>
        <translation>Schwarz</translation>
    </message>
    <message>
        <source>Both</source>
        <translation>Beide</translation>
    </message>
    <message>
        <source>By Name</source>
        <translation>Nach Name</translation>
    </message>
    <message>
        <source>Camera</source>
        <translation>Kamera</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Change the perspective</source>
        <translation>Perspektive ändern</translation>
    </message>
    <message>
        <source>Choose</source>
        <translation>Wählen</translation>
    </message>
    <message>
        <source>Choose a Folder</source>
        <translation>Ordner wählen</translation>
    </message>
    <message>
        <source>Classifier</source>
        <translation>Klassifikator</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Verlauf löschen</translation>
    </message>
    <message>
        <source>Clear all entries in history of viewed images?</source>
        <translation>Alle Einträge im Verlauf der angesehenen Bilder löschen?</translation>
    </message>
    <message>
        <source>Click the upper right icon to select images for the map</source>
        <translation>Klicke auf das Symbol oben rechts, um Bilder für die Karte auszuwählen</translation>
    </message>
    <message>
        <source>Could not analyze all images</source>
        <translation>Nicht alle Bilder konnten analysiert werden</translation>
    </message>
    <message>
        <source>Create &amp; Add</source>
        <translation>Erstellen und hinzufügen</translation>
    </message>
    <message>
        <source>Create New Album and Add Photo</source>
        <translation>Neues Album erstellen und Foto hinzufügen</translation>
    </message>
    <message>
        <source>Create New Album and Add Selected Items</source>
        <translation>Neues Album erstellen und die Auswahl hinzufügen</translation>
    </message>
    <message>
        <source>Create New Album and Add Video</source>
        <translation>Neues Album erstellen und Video hinzufügen</translation>
    </message>
    <message>
        <source>Creation:</source>
        <translation>Erstellung:</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Dunkel</translation>
    </message>
    <message>
        <source>Dates in Names First</source>
        <translation>Datum im Namen zuerst</translation>
    </message>
    <message>
        <source>Decrease Tilt</source>
        <translation>Neigung verringern</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <source>Delete the album "%@"? Its photos stay in your library.</source>
        <translation>Das Album „%@“ löschen? Seine Fotos bleiben in der Mediathek.</translation>
    </message>
    <message>
        <source>Descriptor</source>
        <translation>Deskriptor</translation>
    </message>
    <message>
        <source>Deselect All</source>
        <translation>Auswahl aufheben</translation>
    </message>
    <message>
        <source>Disable Horizon</source>
        <translation>Horizont deaktivieren</translation>
    </message>
    <message>
        <source>Disable Image Cache</source>
        <translation>Bildzwischenspeicher deaktivieren</translation>
    </message>
    <message>
        <source>Disable Swipe Back</source>
        <translation>Zurückwischen deaktivieren</translation>
    </message>
    <message>
        <source>Distances</source>
        <translation>Entfernungen</translation>
    </message>
    <message>
        <source>Do Not Keep History</source>
        <translation>Verlauf nicht speichern</translation>
    </message>
    <message>
        <source>Do not show this message again</source>
        <translation>Diese Meldung nicht mehr anzeigen</translation>
    </message>
    <message>
        <source>Do you want to delete these objects or remove them from this album?</source>
        <translation>Möchtest du diese Objekte löschen oder aus diesem Album entfernen?</translation>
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
        <source>Do you want to delete this photo or remove it from the album "%@"?</source>
        <translation>Möchtest du dieses Foto löschen oder aus dem Album „%@“ entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete this photo or remove it from this album?</source>
        <translation>Möchtest du dieses Foto löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete this video or remove it from the album "%@"?</source>
        <translation>Möchtest du dieses Video löschen oder aus dem Album „%@“ entfernen?</translation>
    </message>
    <message>
        <source>Do you want to delete this video or remove it from this album?</source>
        <translation>Möchtest du dieses Video löschen oder aus diesem Album entfernen?</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Drag the map to see other images</source>
        <translation>Ziehe die Karte, um andere Bilder zu sehen</translation>
    </message>
    <message>
        <source>Draw Background</source>
        <translation>Hintergrund zeichnen</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <source>Empty Collection</source>
        <translation>Leere Sammlung</translation>
    </message>
    <message>
        <source>Enter a name for this album.</source>
        <translation>Gib einen Namen für dieses Album ein.</translation>
    </message>
    <message>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <source>Failed to Access Data of Selected Items</source>
        <translation>Kein Zugriff auf die Daten der ausgewählten Objekte</translation>
    </message>
    <message>
        <source>Failed to Access Photo Data</source>
        <translation>Zugriff auf die Fotodaten fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to Access Video Data</source>
        <translation>Zugriff auf die Videodaten fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to Export Photo</source>
        <translation>Export des Fotos fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to Export Selected Items</source>
        <translation>Export der ausgewählten Objekte fehlgeschlagen</translation>
    </message>
    <message>
        <source>Failed to Export Video</source>
        <translation>Export des Videos fehlgeschlagen</translation>
    </message>
    <message>
        <source>Favorite</source>
        <translation>Favorit</translation>
    </message>
    <message>
        <source>Features</source>
        <translation>Merkmale</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Datei</translation>
    </message>
    <message>
        <source>Fill Holes</source>
        <translation>Lücken füllen</translation>
    </message>
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Filter Button</source>
        <translation>Filterknopf</translation>
    </message>
    <message>
        <source>Forward</source>
        <translation>Vorwärts</translation>
    </message>
    <message>
        <source>Full Screen When Zooming</source>
        <translation>Vollbild beim Zoomen</translation>
    </message>
    <message>
        <source>Go to Map</source>
        <translation>Zur Karte</translation>
    </message>
    <message>
        <source>Got It</source>
        <translation>Verstanden</translation>
    </message>
    <message>
        <source>Got It-2</source>
        <translation>Verstanden</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Hilfe</translation>
    </message>
    <message>
        <source>High Resolution</source>
        <translation>Hohe Auflösung</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Verlauf</translation>
    </message>
    <message>
        <source>Hybrid</source>
        <translation>Hybrid</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Bild</translation>
    </message>
    <message>
        <source>Image contained in:</source>
        <translation>Bild enthalten in:</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Bilder</translation>
    </message>
    <message>
        <source>Imperial</source>
        <translation>Imperial</translation>
    </message>
    <message>
        <source>Increase Tilt</source>
        <translation>Neigung erhöhen</translation>
    </message>
    <message>
        <source>Info</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>LIVE</source>
        <translation>LIVE</translation>
    </message>
    <message>
        <source>Large</source>
        <translation>Groß</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Hell</translation>
    </message>
    <message>
        <source>Limit Tilt Angle</source>
        <translation>Neigung begrenzen</translation>
    </message>
    <message>
        <source>Limit Zoom</source>
        <translation>Zoom begrenzen</translation>
    </message>
    <message>
        <source>Loaded Size:</source>
        <translation>Geladene Größe:</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>Ort</translation>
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
        <source>Map Drawing</source>
        <translation>Kartendarstellung</translation>
    </message>
    <message>
        <source>Map Update</source>
        <translation>Kartenaktualisierung</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation>Mittel</translation>
    </message>
    <message>
        <source>Metric</source>
        <translation>Metrisch</translation>
    </message>
    <message>
        <source>Modification:</source>
        <translation>Änderung:</translation>
    </message>
    <message>
        <source>More</source>
        <translation>Mehr</translation>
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
        <source>My Albums</source>
        <translation>Meine Alben</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Nearby</source>
        <translation>In der Nähe</translation>
    </message>
    <message>
        <source>Nearby Images</source>
        <translation>Bilder in der Nähe</translation>
    </message>
    <message>
        <source>New Album</source>
        <translation>Neues Album</translation>
    </message>
    <message>
        <source>Newest First</source>
        <translation>Neueste zuerst</translation>
    </message>
    <message>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <source>Next Photo</source>
        <translation>Nächstes Foto</translation>
    </message>
    <message>
        <source>No %@. Please select another collection type.</source>
        <translation>Keine %@. Bitte eine andere Sammlungsart wählen.</translation>
    </message>
    <message>
        <source>No Images</source>
        <translation>Keine Bilder</translation>
    </message>
    <message>
        <source>No camera is available.</source>
        <translation>Keine Kamera verfügbar.</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>Not all selected photos have been added to the album "%@". Photos of the library's "Shared Albums" folder cannot be added to any other album.</source>
        <translation>Nicht alle ausgewählten Fotos wurden dem Album „%@“ hinzugefügt. Fotos aus dem Ordner „Shared Albums“ der Mediathek können keinem anderen Album hinzugefügt werden.</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Notice</source>
        <translation>Hinweise</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Oldest First</source>
        <translation>Älteste zuerst</translation>
    </message>
    <message>
        <source>Original Size:</source>
        <translation>Originalgröße:</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>People</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>Photos lie on one map, similar images side by side.
Made with Qt, libheif, exiv2, FFmpeg, SQLite, XNNPACK and OpenBLAS.</source>
        <translation>Fotos liegen auf einer Karte, ähnliche Bilder nebeneinander.
Gebaut mit Qt, libheif, exiv2, FFmpeg, SQLite, XNNPACK und OpenBLAS.</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Please add photos or videos to your photo folder and open Vorla again.</source>
        <translation>Bitte füge deinem Fotoordner Fotos oder Videos hinzu und öffne Vorla erneut.</translation>
    </message>
    <message>
        <source>Previous</source>
        <translation>Vorheriges</translation>
    </message>
    <message>
        <source>Previous Photo</source>
        <translation>Vorheriges Foto</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Datenschutz</translation>
    </message>
    <message>
        <source>Privacy Policy</source>
        <translation>Datenschutzerklärung</translation>
    </message>
    <message>
        <source>PrivacyText.text</source>
        <translation>Vorla arbeitet nur auf deinem eigenen Rechner. Es liest die Fotos und Videos deines Fotoordners, berechnet, was es braucht, um sie auf der Karte anzuordnen, und bewahrt das in seinem Datenordner auf. Es sendet nichts an niemanden: kein Foto, keinen Ort, keine Statistik. Webseiten öffnen sich nur, wenn du einen Link wählst.</translation>
    </message>
    <message>
        <source>Processing images...</source>
        <translation>Bilder werden verarbeitet …</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Rate</source>
        <translation>Bewerten</translation>
    </message>
    <message>
        <source>Recalculate Features</source>
        <translation>Merkmale neu berechnen</translation>
    </message>
    <message>
        <source>Recently Searched</source>
        <translation>Zuletzt gesucht</translation>
    </message>
    <message>
        <source>Remove from Album</source>
        <translation>Aus Album entfernen</translation>
    </message>
    <message>
        <source>Reset All Messages</source>
        <translation>Alle Hinweise zurücksetzen</translation>
    </message>
    <message>
        <source>Reset Map View</source>
        <translation>Kartenansicht zurücksetzen</translation>
    </message>
    <message>
        <source>Reset Weighting</source>
        <translation>Gewichtung zurücksetzen</translation>
    </message>
    <message>
        <source>Reset Zoom</source>
        <translation>Zoom zurücksetzen</translation>
    </message>
    <message>
        <source>Reset zoom and perspective</source>
        <translation>Zoom und Perspektive zurücksetzen</translation>
    </message>
    <message>
        <source>Row Size</source>
        <translation>Zeilengröße</translation>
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
        <source>Satellite</source>
        <translation>Satellit</translation>
    </message>
    <message>
        <source>Saving in the chosen folder…</source>
        <translation>Im gewählten Ordner sichern …</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>See how to use Vorla.</source>
        <translation>So verwendest du Vorla.</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Alle auswählen</translation>
    </message>
    <message>
        <source>Select Items</source>
        <translation>Objekte auswählen</translation>
    </message>
    <message>
        <source>Select None</source>
        <translation>Keine auswählen</translation>
    </message>
    <message>
        <source>Select Search Result</source>
        <translation>Suchergebnis auswählen</translation>
    </message>
    <message>
        <source>Select-Selection</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Shared</source>
        <translation>Geteilt</translation>
    </message>
    <message>
        <source>Show Image Sizes</source>
        <translation>Bildgrößen zeigen</translation>
    </message>
    <message>
        <source>Show Tutorial</source>
        <translation>Einführung zeigen</translation>
    </message>
    <message>
        <source>Show in Map</source>
        <translation>In Karte zeigen</translation>
    </message>
    <message>
        <source>Similar</source>
        <translation>Ähnliche</translation>
    </message>
    <message>
        <source>Similar Images</source>
        <translation>Ähnliche Bilder</translation>
    </message>
    <message>
        <source>Slideshow</source>
        <translation>Diashow</translation>
    </message>
    <message>
        <source>Small</source>
        <translation>Klein</translation>
    </message>
    <message>
        <source>Smooth Background</source>
        <translation>Hintergrund glätten</translation>
    </message>
    <message>
        <source>Sort Order</source>
        <translation>Sortierung</translation>
    </message>
    <message>
        <source>Sorting</source>
        <translation>Sortierverfahren</translation>
    </message>
    <message>
        <source>Standard</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Start Slideshow</source>
        <translation>Diashow starten</translation>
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
        <source>The current result will de added to the set of selected items.</source>
        <translation>Das aktuelle Ergebnis wird zu den ausgewählten Einträgen hinzugefügt.</translation>
    </message>
    <message>
        <source>The file could not be read: it is missing, unreadable or damaged.</source>
        <translation>Die Datei konnte nicht gelesen werden: sie fehlt, ist nicht lesbar oder beschädigt.</translation>
    </message>
    <message>
        <source>The file could not be saved in the chosen folder.</source>
        <translation>Die Datei konnte nicht im gewählten Ordner gesichert werden.</translation>
    </message>
    <message>
        <source>The file could not be written: the disk may be full or the program's temporary folder read-only.</source>
        <translation>Die Datei konnte nicht geschrieben werden: der Datenträger ist vielleicht voll oder der temporäre Ordner des Programms schreibgeschützt.</translation>
    </message>
    <message>
        <source>The file of a selected item could not be read: it is missing, unreadable or damaged.</source>
        <translation>Die Datei eines ausgewählten Objekts konnte nicht gelesen werden: sie fehlt, ist nicht lesbar oder beschädigt.</translation>
    </message>
    <message>
        <source>The files could not be written: the disk may be full or the program's temporary folder read-only.</source>
        <translation>Die Dateien konnten nicht geschrieben werden: der Datenträger ist vielleicht voll oder der temporäre Ordner des Programms schreibgeschützt.</translation>
    </message>
    <message>
        <source>The photo could not be taken.</source>
        <translation>Das Foto konnte nicht aufgenommen werden.</translation>
    </message>
    <message>
        <source>These items will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Diese Objekte werden aus diesem Album entfernt, bleiben aber in deiner Fotomediathek.</translation>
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
        <source>Third-party notices

Image classifier
The classifier's weights come from the npm package nsfwjs 4.4.0 (MIT License), a MobileNetV2 network trained by its authors; Vorla uses its feature layer only.

Map data
The geographic map draws Natural Earth vectors (public domain) from the npm package world-atlas 2.0.2 (ISC License).

Libraries
Qt 6 (LGPL 3), libheif (LGPL 3), exiv2 (GPL 2 or later), FFmpeg (LGPL 2.1 or later), SQLite (public domain), XNNPACK (BSD 3-Clause), OpenBLAS (BSD 3-Clause), libplist (LGPL 2.1 or later).

Each library keeps its copyright and licence; their texts come with the Debian packages the program is built from.</source>
        <translation>Hinweise zu Drittanbietern

Bildklassifikator
Die Gewichte des Klassifikators stammen aus dem npm-Paket nsfwjs 4.4.0 (MIT License), einem von seinen Autoren trainierten MobileNetV2-Netz; Vorla verwendet nur dessen Merkmalsschicht.

Kartendaten
Die geografische Karte zeichnet Vektoren von Natural Earth (gemeinfrei) aus dem npm-Paket world-atlas 2.0.2 (ISC License).

Bibliotheken
Qt 6 (LGPL 3), libheif (LGPL 3), exiv2 (GPL 2 oder neuer), FFmpeg (LGPL 2.1 oder neuer), SQLite (gemeinfrei), XNNPACK (BSD 3-Clause), OpenBLAS (BSD 3-Clause), libplist (LGPL 2.1 oder neuer).

Jede Bibliothek behält ihr Urheberrecht und ihre Lizenz; deren Texte liegen den Debian-Paketen bei, aus denen das Programm gebaut wird.</translation>
    </message>
    <message>
        <source>This image cannot be marked as a favorite in your Photo Library. However Vorla will list it as a favorite.</source>
        <translation>Dieses Bild kann in deiner Fotomediathek nicht als Favorit markiert werden. Vorla führt es trotzdem als Favoriten.</translation>
    </message>
    <message>
        <source>This photo will be removed from the album "%@", but will remain in your Photo Library.</source>
        <translation>Dieses Foto wird aus dem Album „%@“ entfernt, bleibt aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>This photo will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Dieses Foto wird aus diesem Album entfernt, bleibt aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>This video cannot be marked as a favorite in your Photo Library. However Vorla will list it as a favorite.</source>
        <translation>Dieses Video kann in deiner Fotomediathek nicht als Favorit markiert werden. Vorla führt es trotzdem als Favoriten.</translation>
    </message>
    <message>
        <source>This video cannot be played.</source>
        <translation>Dieses Video kann nicht abgespielt werden.</translation>
    </message>
    <message>
        <source>This video will be removed from the album "%@", but will remain in your Photo Library.</source>
        <translation>Dieses Video wird aus dem Album „%@“ entfernt, bleibt aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>This video will be removed from this album, but will remain in your Photo Library.</source>
        <translation>Dieses Video wird aus diesem Album entfernt, bleibt aber in deiner Fotomediathek.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>To view an image click the thumbnail</source>
        <translation>Klicke auf ein Vorschaubild, um das Bild anzusehen</translation>
    </message>
    <message>
        <source>Transparent</source>
        <translation>Transparent</translation>
    </message>
    <message>
        <source>Unfavorite</source>
        <translation>Kein Favorit</translation>
    </message>
    <message>
        <source>Use the touchpad, the mouse or the keyboard. Press F1 to see this tour again.</source>
        <translation>Verwende das Touchpad, die Maus oder die Tastatur. Drücke F1, um diese Tour erneut zu sehen.</translation>
    </message>
    <message>
        <source>View</source>
        <translation>Ansicht</translation>
    </message>
    <message>
        <source>Viewer</source>
        <translation>Bildansicht</translation>
    </message>
    <message>
        <source>Viewer Colours</source>
        <translation>Farben der Bildansicht</translation>
    </message>
    <message>
        <source>Viewer Mode</source>
        <translation>Ansichtsmodus</translation>
    </message>
    <message>
        <source>Vorla Help</source>
        <translation>Vorla-Hilfe</translation>
    </message>
    <message>
        <source>Vorla cannot read the photo folder %1: it is missing or cannot be read. To show another folder, start Vorla with ./run.sh FOLDER or set VORLA_LIBRARY to it.</source>
        <translation>Vorla kann den Fotoordner %1 nicht lesen: Er fehlt oder ist nicht lesbar. Um einen anderen Ordner zu zeigen, starte Vorla mit ./run.sh ORDNER oder setze VORLA_LIBRARY auf ihn.</translation>
    </message>
    <message>
        <source>Vorla shows all your photos on a navigable image map and helps you find photos faster.</source>
        <translation>Vorla zeigt alle deine Fotos auf einer begehbaren Bilderkarte und hilft dir, Fotos schneller zu finden.</translation>
    </message>
    <message>
        <source>Vorla's Favorites</source>
        <translation>Vorlas Favoriten</translation>
    </message>
    <message>
        <source>Weighting</source>
        <translation>Gewichtung</translation>
    </message>
    <message>
        <source>Welcome!</source>
        <translation>Willkommen!</translation>
    </message>
    <message>
        <source>Why should I wait?</source>
        <translation>Warum muss ich warten?</translation>
    </message>
    <message>
        <source>Years</source>
        <translation>Jahre</translation>
    </message>
    <message>
        <source>Zoom in and out</source>
        <translation>Vergrößern und verkleinern</translation>
    </message>
    <message>
        <source>album</source>
        <translation>Album</translation>
    </message>
    <message>
        <source>albums</source>
        <translation>Alben</translation>
    </message>
    <message>
        <source>click</source>
        <translation>klicken</translation>
    </message>
    <message>
        <source>click for list view</source>
        <translation>Klicken für die Listenansicht</translation>
    </message>
    <message>
        <source>click or tap</source>
        <translation>klicken oder tippen</translation>
    </message>
    <message>
        <source>hold and drag</source>
        <translation>gedrückt halten und ziehen</translation>
    </message>
    <message>
        <source>people</source>
        <translation>Personen</translation>
    </message>
    <message>
        <source>people-singular</source>
        <translation>Person</translation>
    </message>
    <message>
        <source>pinch</source>
        <translation>zwei Finger zusammenziehen</translation>
    </message>
    <message>
        <source>press and hold</source>
        <translation>gedrückt halten</translation>
    </message>
    <message>
        <source>privacy/privacy.html</source>
        <translation>privacy/privacy_de.html</translation>
    </message>
    <message>
        <source>select for map view</source>
        <translation>Für die Kartenansicht auswählen</translation>
    </message>
    <message>
        <source>two fingers</source>
        <translation>zwei Finger</translation>
    </message>
    <message>
        <source>two fingers up or down</source>
        <translation>zwei Finger hoch oder runter</translation>
    </message>
    <message>
        <source>wheel</source>
        <translation>Mausrad</translation>
    </message>
    <message>
        <source>year</source>
        <translation>Jahr</translation>
    </message>
    <message>
        <source>years</source>
        <translation>Jahre</translation>
    </message>
</context>
<context>
    <name>PHPhotoLibrary</name>
    <message>
        <source>Animated</source>
        <translation>Animiert</translation>
    </message>
    <message>
        <source>Bursts</source>
        <translation>Serien</translation>
    </message>
    <message>
        <source>Favorites</source>
        <translation>Favoriten</translation>
    </message>
    <message>
        <source>Generic</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>Hidden</source>
        <translation>Ausgeblendet</translation>
    </message>
    <message>
        <source>Live Photos</source>
        <translation>Live-Fotos</translation>
    </message>
    <message>
        <source>Long Exposure</source>
        <translation>Langzeitbelichtung</translation>
    </message>
    <message>
        <source>My Photo Stream</source>
        <translation>Mein Fotostream</translation>
    </message>
    <message>
        <source>Panoramas</source>
        <translation>Panoramen</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation>Porträt</translation>
    </message>
    <message>
        <source>Recently Added</source>
        <translation>Zuletzt hinzugefügt</translation>
    </message>
    <message>
        <source>Recents</source>
        <translation>Neueste</translation>
    </message>
    <message>
        <source>Screenshots</source>
        <translation>Bildschirmfotos</translation>
    </message>
    <message>
        <source>Selfies</source>
        <translation>Selfies</translation>
    </message>
    <message>
        <source>Slo-mo</source>
        <translation>Zeitlupe</translation>
    </message>
    <message>
        <source>Time-lapse</source>
        <translation>Zeitraffer</translation>
    </message>
    <message>
        <source>Videos</source>
        <translation>Videos</translation>
    </message>
</context>
</TS>
