CREATE TABLE android_metadata (locale TEXT);
CREATE TABLE network (bssid text primary key not null, ssid text not null, frequency int not null, capabilities text not null, lasttime long not null, lastlat double not null, lastlon double not null, type text not null default 'W');
CREATE TABLE location (_id integer primary key autoincrement, bssid text not null, level integer not null, lat double not null, lon double not null, altitude double not null, accuracy float not null, time long not null);
INSERT INTO network VALUES ('00:11:22:33:44:55', 'Cafe', 2437, '[WPA2-PSK-CCMP][ESS]', 0, 0, 0, 'W');
INSERT INTO network VALUES ('cc:dd:ee:ff:00:11', 'Headphones', 0, 'Misc [BT]', 0, 0, 0, 'B');
INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) VALUES ('00:11:22:33:44:55', -50, 40.1, -73.1, 12.5, 4, 1714554900000);
INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) VALUES ('00:11:22:33:44:55', 0, 40.2, -73.2, 0, 4, 0);
INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) VALUES ('cc:dd:ee:ff:00:11', -70, 40.3, -73.3, 0, 4, 1714554901000);
INSERT INTO location (bssid, level, lat, lon, altitude, accuracy, time) VALUES ('de:ad:be:ef:00:00', -70, 1e300, -73.3, 0, 4, 1714554902000);
